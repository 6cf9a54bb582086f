// The snail shop on the real game scene with the scripted ad services:
// snails for diamonds, for a video of the video-ad service and for the ad
// SDK's rewarded event (raised on its own thread), and the reward view that
// gives the panel back 2 s later.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/ScenarioRunner.h"
#include "characters/Shop.h"
#include "content/ContentWorld.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "base/Log.h"
#include "engine/Object.h"
#include "engine/anim/Animator.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "flow/UIManager.h"
#include "platform/AdsScripted.h"
#include "platform/Network.h"
#include "services/AdsManager.h"
#include "support/GameFlow.h"

namespace tapway {
namespace {

using platform::AdsScripted;
using Result = platform::VideoAdService::ShowResult;

const std::string kCard = "/GameOverCanvas/GameOverPanel/Card/";
const std::string kOffer = kCard + "States/SnailOffer/Panel/";

// A video service that reports the one view it shows twice.
class TwiceReported : public platform::VideoAdService {
 public:
  void initialize(const std::string&, bool) override {}
  bool isReady(const std::string&) const override { return true; }
  void show(const std::string&, std::function<void(ShowResult)> result) override {
    result(ShowResult::Finished);
    result(ShowResult::Finished);
  }
};

class SnailShop : public ::testing::Test {
 protected:
  std::shared_ptr<AdsScripted> ads = std::make_shared<AdsScripted>();
  std::shared_ptr<platform::VideoAdService> video;  // the scripted one when empty
  std::unique_ptr<eng::Engine> e;
  std::vector<std::string> lines;

  void SetUp() override {
    AdsManager::resetRun();
    base::log::setLevel(base::LogLevel::Info);
    base::log::setSink([this](base::LogLevel, std::string_view l) { lines.emplace_back(l); });
  }
  void TearDown() override {
    base::log::setSink({});
    base::log::setLevel(base::LogLevel::Warning);
    AdsManager::resetRun();
  }

  // The game-over panel of level 1, the ad services up, with no snail and
  // `diamonds` banked, and the snail offer opened.
  void offerWith(int diamonds) {
    AdsManager::resetRun();  // a launch of its own
    e = test::makeContentEngine();
    e->store().setInt(keys::HelpPanel, 1);
    e->store().setInt(keys::DiamondTotal, diamonds);
    e->setAds(
        {ads, video ? video : ads, std::make_shared<platform::FixedNetwork>(platform::Reachability::LocalNetwork)});
    e->loadSceneNow(std::string(names::kSceneGame));
    test::frames(*e, 1);
    test::seconds(*e, AdsManager::kInitDelay + 0.1);
    ASSERT_TRUE(test::enterLevel(*e, 1));
    ASSERT_TRUE(test::runUntilDead(*e));
    test::seconds(*e, 1.05);
    ASSERT_TRUE(test::press(*e, kCard + "Buttons/Slot3/SnailGet"));
    test::frames(*e, 15);
  }
  int snails() { return e->store().getInt(keys::Snail); }
  struct Run {
    ScenarioRunner::Outcome outcome;
    std::string err;
  };
  Run runScenario(const std::string& text) {
    std::ostringstream out, err;
    ScenarioRunner runner(
        *e,
        [this] {
          e->frame(1.0 / 60);
          return true;
        },
        out, err);
    const ScenarioRunner::Outcome o = runner.run(parseScenario(text, "ads.txt", scenarioSyntax()));
    return {o, err.str()};
  }
  bool logged(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  bool shown(const std::string& path) { return test::object(*e, path).activeInHierarchy(); }
};

// The offer says what the diamonds buy, or, greyed out, how many more it
// needs; a press on it then buys nothing.
TEST_F(SnailShop, TwoHundredDiamondsBuyTwoSnailsAndFewerBuyNothingAndSayHowManyMore) {
  struct Case {
    int diamonds, diamondsAfter, snailsAfter;
    const char* caption;  // as the offer opens
  };
  const Case cases[] = {{199, 199, 0, "200 diamonds\n1 more needed"},
                        {0, 0, 0, "200 diamonds\n200 more needed"},
                        {-30, -30, 0, "200 diamonds\n200 more needed"},
                        {200, 0, 2, "200 diamonds\n+2 snails"},
                        {450, 250, 2, "200 diamonds\n+2 snails"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.diamonds);
    offerWith(c.diamonds);
    const bool enough = c.snailsAfter > 0;
    // Greyed out while short: a colour with next to no hue.
    const eng::Color c0 = test::object(*e, kOffer + "Diamonds").getComponent<eng::Image>()->color();
    const float hue = std::max({c0.r, c0.g, c0.b}) - std::min({c0.r, c0.g, c0.b});
    EXPECT_EQ(hue < 0.12f, !enough) << "r " << c0.r << " g " << c0.g << " b " << c0.b;
    EXPECT_EQ(test::object(*e, kOffer + "Diamonds/Caption").getComponent<eng::Text>()->text(), c.caption);
    ASSERT_TRUE(test::press(*e, kOffer + "Diamonds"));
    EXPECT_EQ(e->store().getInt(keys::DiamondTotal), c.diamondsAfter);
    EXPECT_EQ(snails(), c.snailsAfter);
    EXPECT_EQ(UIManager::_instance->stateGameOVer[2]->activeSelf(), c.snailsAfter > 0) << "the reward view";
    if (c.snailsAfter > 0) {
      // What was paid and what was bought are on disk together.
      EXPECT_EQ(e->store().pendingChanges(), 0u);
      EXPECT_EQ(test::object(*e, kCard + "Buttons/Slot3/SnailUse/Badge/Count").getComponent<eng::Text>()->text(), "2");
    }
  }
}

TEST_F(SnailShop, AVideoOfTheVideoServiceGrantsOnlyWhenWatchedToTheEnd) {
  struct Case {
    Result result;
    int snailsAfter;
    const char* line;
  };
  const Case cases[] = {{Result::Finished, 2, ""},
                        {Result::Skipped, 0, "The ad was skipped before reaching the end."},
                        {Result::Failed, 0, "The ad failed to be shown."}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.snailsAfter);
    ads = std::make_shared<AdsScripted>(AdsScripted::Script{.videoReady = true, .videoResult = c.result});
    offerWith(0);
    ASSERT_TRUE(test::press(*e, kOffer + "Video"));
    test::frames(*e, 5);
    EXPECT_EQ(ads->count("video show rewardedVideo"), 1);
    EXPECT_EQ(snails(), c.snailsAfter);
    EXPECT_TRUE(UIManager::_instance->stateGameOVer[2]->activeSelf()) << "the view goes up with the request";
    if (*c.line) {
      EXPECT_TRUE(logged(c.line));
    }
  }
}

TEST_F(SnailShop, OneViewReportedTwiceGrantsOnce) {
  video = std::make_shared<TwiceReported>();
  offerWith(0);
  ASSERT_TRUE(test::press(*e, kOffer + "Video"));
  test::frames(*e, 5);
  EXPECT_EQ(snails(), 2);
}

TEST_F(SnailShop, TheRewardedEventFromTheSdkThreadGrantsTwoSnailsOnceWhereverThePlayerIs) {
  offerWith(0);
  ASSERT_TRUE(test::press(*e, kOffer + "Video"));
  EXPECT_TRUE(logged("Reward based video ad is not ready yet")) << "the video service is not ready: the SDK's";
  Shop::_instance->FreeVideoPorn();
  ASSERT_EQ(ads->count("rewarded show"), 1);

  ads->finishRewardedOnThread();
  EXPECT_EQ(snails(), 0) << "nothing is granted off the main thread";
  test::frames(*e, 1);
  EXPECT_EQ(snails(), 2);
  test::frames(*e, 10);
  EXPECT_EQ(snails(), 2) << "one event, one grant";

  // The scene again: the shop that set the handler is gone, the new one
  // takes the next event, once.
  e->loadSceneNow(std::string(names::kSceneGame));
  test::frames(*e, 2);
  ads->finishRewardedOnThread();
  test::frames(*e, 2);
  EXPECT_EQ(snails(), 4);
  EXPECT_EQ(Shop::_instance->snailValue, 4);

  // Off the game scene there is no shop: the snails are kept all the same.
  e->loadSceneNow(std::string(names::kSceneMenu));
  test::frames(*e, 1);
  ads->finishRewardedOnThread();
  test::frames(*e, 1);
  EXPECT_EQ(snails(), 6);
  EXPECT_EQ(e->store().pendingChanges(), 0u);
}

// The scenario command that raises the SDK's events as the SDK does: one
// rewarded event is one grant of 2 snails; the others only write their line.
TEST_F(SnailShop, AScenarioRaisesTheRewardedVideosEventsAndOneRewardGrantsTwoSnailsOnce) {
  offerWith(0);
  const Run run = runScenario(R"(press ")" + kOffer + R"(Video"
ad-event opening
ad-event started
ad-event rewarded
expect Snail 2
frames 60
expect Snail 2
ad-event closed
ad-event loaded
ad-event failed no fill
ad-event left
frames 60
expect Snail 2
)");
  ASSERT_EQ(run.outcome, ScenarioRunner::Outcome::Finished) << run.err;
  EXPECT_EQ(snails(), 2);
  EXPECT_EQ(Shop::_instance->snailValue, 2);
  EXPECT_EQ(ads->screen().full, platform::AdScreen::FullScreen::None) << "closed: off the screen";
  for (const char* line :
       {"HandleRewardBasedVideoOpened event received", "HandleRewardBasedVideoStarted event received",
        "HandleRewardBasedVideoClosed event received", "HandleRewardBasedVideoLoaded event received",
        "HandleRewardBasedVideoFailedToLoad event received with message: no fill",
        "HandleRewardBasedVideoLeftApplication event received"})
    EXPECT_TRUE(logged(line)) << line;

  // Refused before anything runs: a name that is no event, a message on an
  // event that carries none.
  for (const auto& [line, reason] :
       {std::pair{"ad-event reward", "expected one of loaded, failed, opening, started, rewarded, closed, left"},
        std::pair{"ad-event closed soon", "only failed carries a message"}}) {
    try {
      parseScenario(line, "ads.txt", scenarioSyntax());
      ADD_FAILURE() << line << " was taken";
    } catch (const ScenarioError& error) {
      EXPECT_NE(std::string(error.what()).find(reason), std::string::npos) << error.what();
    }
  }

  // Before the ads start nothing listens: the run fails and says why.
  AdsManager::resetRun();
  e = test::gameScene();
  const Run early = runScenario("ad-event rewarded\n");
  EXPECT_EQ(early.outcome, ScenarioRunner::Outcome::Failed);
  EXPECT_NE(early.err.find("ads.txt:1: ad-event: nothing listens to the rewarded video's \"rewarded\" event yet"),
            std::string::npos)
      << early.err;
  EXPECT_EQ(snails(), 0);
}

TEST_F(SnailShop, TheRewardViewGivesThePanelBackTwoSecondsLater) {
  offerWith(200);
  UIManager& ui = *UIManager::_instance;
  eng::Animator& panel = *ui._animGameOver;
  ASSERT_TRUE(test::press(*e, kOffer + "Diamonds"));
  test::frames(*e, 15);
  EXPECT_TRUE(panel.getBool(names::kGameOverBoolSnailEarned));
  EXPECT_TRUE(shown(kCard + "States/Reward/Panel"));
  EXPECT_FALSE(shown(kCard + "States/SnailOffer/Panel"));
  test::seconds(*e, 1.6);
  EXPECT_TRUE(shown(kCard + "States/Reward/Panel"));
  EXPECT_FALSE(ui.zoomMap->activeSelf());

  test::seconds(*e, 0.2);
  EXPECT_TRUE(panel.getBool(names::kGameOverBoolSetSnail));
  EXPECT_FALSE(panel.getBool(names::kGameOverBoolSnailEarned));
  EXPECT_FALSE(panel.getBool(names::kGameOverBoolSnail));
  for (auto& b : ui.buttonArray) EXPECT_TRUE(b->activeSelf());
  EXPECT_TRUE(ui.zoomMap->activeSelf());
  EXPECT_TRUE(ui.GameOverText->object().activeSelf());
  EXPECT_FALSE(ui.stateGameOVer[1]->activeSelf());
  EXPECT_FALSE(ui.stateGameOVer[2]->activeSelf());
  EXPECT_TRUE(shown(kCard + "Buttons/Slot3/SnailUse")) << "the control shows the snails held";
  ASSERT_TRUE(test::press(*e, kCard + "Buttons/Slot3/SnailUse")) << "and continues with one";
  EXPECT_EQ(snails(), 1);
}

}  // namespace
}  // namespace tapway
