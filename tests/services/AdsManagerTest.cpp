// The advertising rules on the real game scene, with the scripted ad
// services: the start 3 s into the run and only once, the banner while a
// level is played, interstitials on the way back to the menus, the ad on
// every second play-again, the rewarded event handed over from the SDK's
// thread, an offline run and loads that fail.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "content/ContentWorld.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "base/Log.h"
#include "engine/store/Store.h"
#include "flow/MenuScripts.h"
#include "flow/UIManager.h"
#include "levels/LevelManager.h"
#include "platform/AdsHouse.h"
#include "platform/AdsScripted.h"
#include "platform/Network.h"
#include "player/PlayerController.h"
#include "services/AdsManager.h"
#include "support/GameFlow.h"
#include "support/Wait.h"

namespace tapway {
namespace {

using platform::AdsScripted;
using platform::Reachability;

// Each test runs on one scripted service and one fixed network, held here as shared pointers so
// that a test can go on querying and re-scripting them after the engine has been given them.
// Members are destroyed in reverse order, so `lines` goes before the engine does.
class Ads : public ::testing::Test {
 protected:
  std::shared_ptr<AdsScripted> ads = std::make_shared<AdsScripted>();
  std::shared_ptr<platform::FixedNetwork> net = std::make_shared<platform::FixedNetwork>(Reachability::LocalNetwork);
  std::unique_ptr<eng::Engine> e;
  std::vector<std::string> lines;

  void SetUp() override {
    // The controller's run state is static and would carry over between tests in one process, so
    // it is reset both before and after each.
    AdsManager::resetRun();
    // Lines below the Warning level that TearDown restores must reach the sink too, since the
    // tests look for them.
    base::log::setLevel(base::LogLevel::Debug);
    base::log::setSink([this](base::LogLevel, std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    // The sink writes to `lines` through `this`; it has to go before the fixture's members do, as
    // the engine is destroyed after `lines` and may still log.
    base::log::setSink({});
    base::log::setLevel(base::LogLevel::Warning);
    AdsManager::resetRun();
  }

  // A launch on the game scene; `ready` runs past the 3 s start.
  void launch(bool ready = true) {
    e = test::makeContentEngine();
    // The help panel counts as seen, or it would freeze the first level.
    e->store().setInt(keys::HelpPanel, 1);
    // The same object serves as both ad services, so interstitial, banner and video calls land in
    // one list in the order they were made.
    e->setAds({ads, ads, net});
    e->loadSceneNow(std::string(names::kSceneGame));
    test::frames(*e, 1);
    if (ready) test::seconds(*e, AdsManager::kInitDelay + 0.1);
  }
  // Looks the controller up afresh on each call, because a scene load replaces it. With none live
  // it throws, which fails the test with a message instead of dereferencing null.
  AdsManager& live() {
    AdsManager* m = AdsManager::instance.get();
    if (!m) throw std::runtime_error("no live advertising controller");
    return *m;
  }
  // Matches a whole line exactly; a test that knows only part of a line searches `lines` itself.
  bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  // Reads the object's own active flag, whatever its parents' state.
  bool overlayShown(const char* path) { return test::object(*e, path).activeSelf(); }
};

const std::string kInit = "initialize " TAPWAY_TEST_AD_APP_ID;

TEST_F(Ads, ServicesStartThreeSecondsIntoTheRunAndOnceWhateverScenesFollow) {
  launch(false);
  // Stops 0.1 s short of the delay; the 0.2 s further down then crosses it, which brackets the
  // start from both sides.
  test::seconds(*e, AdsManager::kInitDelay - 0.1);
  EXPECT_EQ(AdsManager::instance.get(), nullptr);
  EXPECT_TRUE(ads->calls().empty());
  test::seconds(*e, 0.2);
  AdsManager* first = AdsManager::instance.get();
  ASSERT_NE(first, nullptr);
  const std::vector<std::string> start = ads->calls();
  ASSERT_EQ(start.size(), 4u);
  EXPECT_EQ(start[0], kInit);
  // rfind with position 0 is a starts-with test: the call must begin with these words, and the id
  // after them is left open.
  EXPECT_EQ(start[1].rfind("interstitial create ", 0), 0u);
  EXPECT_EQ(start[2], "interstitial load");
  EXPECT_EQ(start[3].rfind("video initialize ", 0), 0u);
  EXPECT_EQ(start[3].find(" test"), std::string::npos) << "test mode is off";

  // A scene load: the controller goes with its scene, the next one takes over.
  e->loadSceneNow(std::string(names::kSceneGame));
  test::seconds(*e, AdsManager::kInitDelay + 1);
  AdsManager* second = AdsManager::instance.get();
  ASSERT_NE(second, nullptr) << "the live controller follows the new scene's";
  // Comparing object addresses shows that the live controller sits in the scene now loaded, not in
  // the one that was left.
  EXPECT_EQ(&second->object(), &test::object(*e, "/AdsManager"));
  EXPECT_EQ(ads->count(kInit), 1);
  // The interstitial loaded at the first start can still be shown by the second controller,
  // although the services were not initialized again.
  second->ShowInterstitial();
  EXPECT_EQ(ads->shown(), std::vector<std::string>{"interstitial show"});
}

TEST_F(Ads, ASceneLoadDuringTheWaitStillStartsTheServicesOnce) {
  launch(false);
  test::seconds(*e, 1);
  e->loadSceneNow(std::string(names::kSceneGame));
  test::frames(*e, 1);
  // Waits the full delay again after the reload. If the wait begun in the first scene also ran to
  // its end, the count below would be 2.
  test::seconds(*e, AdsManager::kInitDelay + 0.1);
  ASSERT_NE(AdsManager::instance.get(), nullptr);
  EXPECT_EQ(ads->count(kInit), 1);
}

TEST_F(Ads, BannerWhileALevelIsPlayedHiddenOnTheMap) {
  launch(false);
  ASSERT_TRUE(test::enterLevel(*e, 1));
  EXPECT_TRUE(ads->calls().empty()) << "a level started in the first 3 s gets no banner";
  LevelManager::_instance->LoadMapLevel();
  // No margin is needed on top of the delay: the frame run in launch already counts towards it.
  test::seconds(*e, AdsManager::kInitDelay);

  ASSERT_TRUE(test::enterLevel(*e, 1));
  EXPECT_TRUE(logged("Banner in SelectLevel"));
  EXPECT_EQ(ads->count("banner create " TAPWAY_TEST_AD_BANNER_ID " standard bottom-centre"), 1);
  EXPECT_TRUE(overlayShown("/AdsCanvas/Banner"));
  EXPECT_FALSE(overlayShown("/AdsCanvas/SmartBanner"));
  LevelManager::_instance->LoadMapLevel();
  test::frames(*e, 1);
  EXPECT_TRUE(logged("Banner in Remove"));
  EXPECT_FALSE(overlayShown("/AdsCanvas/Banner"));

  // The play button of the level menu: the same banner, shown again.
  LevelManager::_instance->SelectlevelMax();
  test::frames(*e, 2);
  EXPECT_TRUE(overlayShown("/AdsCanvas/Banner"));
  EXPECT_EQ(ads->count("banner show standard bottom-centre"), 2);
  EXPECT_EQ(ads->count("banner load standard bottom-centre"), 1) << "one banner, loaded once";
}

TEST_F(Ads, InterstitialOnEveryReturnToTheMainMenuAndEverySecondToTheLevelMenu) {
  // Full-screen ads stay up until closed, so the overlay and the stopped time can be observed
  // between frames.
  ads->setScript({.holdFullScreen = true});
  launch();
  MenuScripts& menus = *MenuScripts::_instance;
  struct Step {
    void (MenuScripts::*move)();
    int shownAfter;
  };
  // Totals are cumulative. Returns to the main menu add one each time (1, then 2). Returns to the
  // level menu add one on their second and fourth call (3, then 4) and nothing on their first and
  // third, and the main menu return in between does not disturb that count.
  const Step steps[] = {{&MenuScripts::BackToMenu, 1},       {&MenuScripts::BackToLevelPanel, 1},
                        {&MenuScripts::BackToMenu, 2},       {&MenuScripts::BackToLevelPanel, 3},
                        {&MenuScripts::BackToLevelPanel, 3}, {&MenuScripts::BackToLevelPanel, 4}};
  int i = 0;
  for (const Step& s : steps) {
    (menus.*s.move)();
    test::frames(*e, 1);
    EXPECT_EQ(ads->count("interstitial show"), s.shownAfter) << "step " << i;
    if (i == 0) {
      EXPECT_TRUE(overlayShown("/AdsCanvas/Interstitial"));
      EXPECT_TRUE(overlayShown("/AdsCanvas/Close"));
      EXPECT_EQ(e->time().timeScale, 0.0f) << "the card holds the game";
    }
    // Runs after steps that showed nothing as well, so closing with no ad up has to be harmless.
    live().CloseHouseAd();
    ++i;
  }
  test::frames(*e, 1);
  EXPECT_FALSE(overlayShown("/AdsCanvas/Interstitial"));
  EXPECT_FALSE(overlayShown("/AdsCanvas/Close"));
  EXPECT_EQ(e->time().timeScale, 1.0f);
}

TEST_F(Ads, LeavingTheSceneUnderAFullScreenAdGivesTheGameItsTimeBack) {
  ads->setScript({.holdFullScreen = true});
  launch();
  MenuScripts::_instance->BackToMenu();
  test::frames(*e, 1);
  ASSERT_EQ(e->time().timeScale, 0.0f);
  // The time scale belongs to the engine and outlives the scene. Left at 0 it would freeze the
  // menu, with the controller that held it gone.
  e->loadSceneNow(std::string(names::kSceneMenu));
  test::frames(*e, 1);
  EXPECT_EQ(e->time().timeScale, 1.0f);
  EXPECT_EQ(ads->screen().full, platform::AdScreen::FullScreen::None);
}

TEST_F(Ads, EverySecondPlayAgainAsksForTheRetryAdAlternatingInterstitialAndVideo) {
  ads->setScript({.videoReady = true});
  launch();
  ASSERT_TRUE(test::enterLevel(*e, 1));
  UIManager& ui = *UIManager::_instance;
  std::vector<std::vector<std::string>> shownAfter;
  for (int attempt = 0; attempt < 4; ++attempt) {
    ASSERT_TRUE(test::runUntilDead(*e)) << attempt;
    test::seconds(*e, 1.05);
    ui.PlayerAgain();
    // The list is cumulative and copied before the ad is closed, so each entry shows what had been
    // shown up to that play-again. The banner comes from entering the level and is not shown again
    // on a retry.
    shownAfter.push_back(ads->shown());
    live().CloseHouseAd();
    // Gives the runner time to come back; the next round needs one that can die.
    test::seconds(*e, 1.0);
    ASSERT_NE(PlayerController::_instance.get(), nullptr);
  }
  using V = std::vector<std::string>;
  const std::string banner = "banner show standard bottom-centre";
  EXPECT_EQ(shownAfter, (std::vector<V>{{banner},
                                        {banner, "interstitial show"},
                                        {banner, "interstitial show"},
                                        {banner, "interstitial show", "video show default"}}));
  EXPECT_TRUE(logged("ad is calling"));
  // Two retry ads make a full round, interstitial then video, and the counter is back where it
  // began.
  EXPECT_EQ(AdsManager::AdsCounter, 0);
}

TEST_F(Ads, SecondRetryAdWithNothingReadyRequestsAnInterstitialAndStillResets) {
  launch();
  AdsManager& m = live();
  // Changed after the launch, whose own interstitial has loaded by then. The request below
  // replaces that ready ad with one that stays unloaded; otherwise the first Winner would have
  // something to show.
  ads->setScript({.loads = false});
  m.RequestInterstitial();  // a load that never completes
  m.Winner();
  EXPECT_EQ(AdsManager::AdsCounter, 1);
  // Counted relative to now, since the start and the request above have already created
  // interstitials.
  const int created = ads->count("interstitial create " TAPWAY_TEST_AD_INTERSTITIAL_ID);
  m.Winner();
  EXPECT_EQ(AdsManager::AdsCounter, 0);
  EXPECT_EQ(ads->count("interstitial create " TAPWAY_TEST_AD_INTERSTITIAL_ID), created + 1);
  EXPECT_TRUE(ads->shown().empty());
}

TEST_F(Ads, RewardedEventFromTheSdkThreadIsHandledOnceOnTheMainThread) {
  ads->setScript({.holdFullScreen = true});
  launch();
  int grants = 0;
  // A default-made id stands for no thread, so the comparison below cannot pass unless the handler
  // ran.
  std::thread::id grantedOn;
  AdsManager::setRewardHandler([&](eng::Engine&) {
    ++grants;
    grantedOn = std::this_thread::get_id();
  });
  AdsManager& m = live();
  m.ShowRewardBasedVideo();
  EXPECT_TRUE(logged("Reward based video ad is not ready yet")) << "the first request only loads";
  EXPECT_TRUE(ads->shown().empty());
  m.ShowRewardBasedVideo();
  EXPECT_EQ(ads->shown(), std::vector<std::string>{"rewarded show"});
  test::frames(*e, 1);
  EXPECT_TRUE(overlayShown("/AdsCanvas/Rewarded"));
  EXPECT_FALSE(overlayShown("/AdsCanvas/Close")) << "a rewarded video is watched to its end";

  // The event is raised on another thread and only queued; the next frame hands it to the handler.
  // Granting directly would run game code beside the main loop.
  ads->finishRewardedOnThread();
  EXPECT_EQ(grants, 0) << "nothing is granted off the main thread";
  test::frames(*e, 1);
  EXPECT_EQ(grants, 1);
  EXPECT_EQ(grantedOn, std::this_thread::get_id());
  // Further frames would bring out a second grant if the event stayed queued after its first
  // handling.
  test::frames(*e, 10);
  EXPECT_EQ(grants, 1) << "one event, one grant";
  EXPECT_FALSE(overlayShown("/AdsCanvas/Rewarded"));
}

TEST_F(Ads, OfflineAtTheStartNoInterstitialOrRetryAdsForTheWholeRun) {
  // Has to precede the launch: reachability is taken at the start and kept for the run, so the
  // change after it makes no difference to interstitials and retry ads.
  net->set(Reachability::None);
  launch();
  net->set(Reachability::LocalNetwork);  // the network comes back: too late
  MenuScripts::_instance->BackToMenu();
  UIManager& ui = *UIManager::_instance;
  for (int i = 0; i < 4; ++i) {
    // Set by hand before each call, so that every play-again here is one due for the retry ad,
    // without playing through the deaths that lead up to it.
    ui.CountBigBannerShow = 2;
    ui.PlayerAgain();
  }
  EXPECT_EQ(AdsManager::AdsCounter, 0);
  EXPECT_TRUE(ads->shown().empty());
  ASSERT_TRUE(test::enterLevel(*e, 1));
  EXPECT_EQ(ads->shown(), std::vector<std::string>{"banner show standard bottom-centre"}) << "banners still come";
  live().ShowRewardBasedVideo();
  EXPECT_EQ(ads->count("rewarded load " TAPWAY_TEST_AD_REWARDED_ID), 1) << "rewarded videos are still requested";
}

TEST_F(Ads, FailedLoadsShowNothingAndLogTheSdkMessage) {
  // Set before the launch, so that the interstitial requested at the start fails as well.
  ads->setScript({.failure = "no fill"});
  launch();
  int grants = 0;
  AdsManager::setRewardHandler([&](eng::Engine&) { ++grants; });
  MenuScripts::_instance->BackToMenu();
  EXPECT_TRUE(logged("Interstitial is not ready yet"));
  live().ShowRewardBasedVideo();
  // With a working load this second request would show the video; here it finds nothing loaded
  // again.
  live().ShowRewardBasedVideo();
  test::frames(*e, 1);
  EXPECT_TRUE(ads->shown().empty());
  EXPECT_EQ(grants, 0);
  // Both parts must be in the same line, which ties the service's message to the failed load it
  // explains.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
    return l.find("FailedToLoad") != std::string::npos && l.find("no fill") != std::string::npos;
  }));
}

// The desktop's house ads: loads complete on their own thread, and the
// reward raised there reaches the game once, on the main thread.
TEST_F(Ads, HouseAdsRewardArrivesFromTheirThreadOnce) {
  auto house = std::make_shared<platform::AdsHouse>(std::chrono::milliseconds(20), std::chrono::milliseconds(60));
  // Built by hand because launch() would plug in the scripted services. The help panel is left
  // alone, as no level is entered.
  e = test::makeContentEngine();
  e->setAds({house, house, net});
  e->loadSceneNow(std::string(names::kSceneGame));
  test::seconds(*e, AdsManager::kInitDelay + 0.1);
  int grants = 0;
  std::thread::id grantedOn;
  AdsManager::setRewardHandler([&](eng::Engine&) {
    ++grants;
    grantedOn = std::this_thread::get_id();
  });
  AdsManager& m = live();
  m.ShowRewardBasedVideo();
  EXPECT_FALSE(m.rewardBasedVideo->isLoaded()) << "a load takes its time";
  // The load runs in real time on its own thread, so this polls the wall clock; stepping game time
  // would not hurry it.
  ASSERT_TRUE(test::within(std::chrono::seconds(5), [&] { return m.rewardBasedVideo->isLoaded(); }));
  m.ShowRewardBasedVideo();
  test::frames(*e, 1);
  EXPECT_TRUE(overlayShown("/AdsCanvas/Rewarded"));
  // Runs a frame between polls, since the reward is handed over during a frame. The result can be
  // ignored: a timeout leaves `grants` at 0 and fails the next check.
  test::within(
      std::chrono::seconds(5), [&] { return grants != 0; }, [&] { test::frames(*e, 1); });
  EXPECT_EQ(grants, 1);
  EXPECT_EQ(grantedOn, std::this_thread::get_id());
  // Real time again, longer than both of the delays given to the house ads, so that a second event
  // would have arrived before the last frames run.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  test::frames(*e, 2);
  EXPECT_EQ(grants, 1);
  EXPECT_FALSE(overlayShown("/AdsCanvas/Rewarded"));
}

}  // namespace
}  // namespace tapway
