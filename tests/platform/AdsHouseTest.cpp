// The desktop's house ads: loads complete later on the service's own
// thread, and what is on screen follows shows, hides and the close button.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/Ads.h"
#include "platform/AdsHouse.h"
#include "support/Wait.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using Full = AdScreen::FullScreen;
using ShowResult = VideoAdService::ShowResult;

using tapway::test::within;

TEST(AdsHouse, InterstitialLoadsLaterShowsOnceAndClosesWithItsButton) {
  // The first duration is how long a load takes, the second how long a video runs; an interstitial
  // uses only the first here.
  AdsHouse ads(30ms, 50ms);
  auto card = ads.createInterstitial("unit");
  EXPECT_FALSE(card->show()) << "nothing loaded, nothing shown";
  card->load();
  // Read straight after load(), well inside the 30ms delay, so it shows that load() does not
  // finish on the spot.
  EXPECT_FALSE(card->isLoaded());
  ASSERT_TRUE(within(2000ms, [&] { return card->isLoaded(); }));
  EXPECT_TRUE(card->show());
  EXPECT_EQ(ads.screen().full, Full::Interstitial);
  EXPECT_FALSE(card->show()) << "one show per load";
  ads.closeFullScreen();
  EXPECT_EQ(ads.screen().full, Full::None);
}

TEST(AdsHouse, ALoadOutlivingItsInterstitialTouchesNothingFreed) {
  AdsHouse ads(20ms, 50ms);
  ads.createInterstitial("unit")->load();  // gone before its load completes
  // 60ms is three times the 20ms load delay, so the pending load comes due while ads is still
  // alive and its interstitial is already destroyed.
  std::this_thread::sleep_for(60ms);
  EXPECT_EQ(ads.screen().full, Full::None);
}

TEST(AdsHouse, BannerKindsAndPlacesAsAskedAndGoneWithTheirBanner) {
  AdsHouse ads;
  struct Case {
    BannerSize size;
    BannerPosition position;
  };
  for (Case c :
       {Case{BannerSize::Standard, BannerPosition::BottomCenter}, Case{BannerSize::Smart, BannerPosition::BottomCenter},
        Case{BannerSize::MediumRectangle, BannerPosition::BottomRight}}) {
    auto banner = ads.createBanner("unit", c.size, c.position);
    // Creating a banner does not show it. As ads is shared by the rounds, this also proves that
    // the banner of the round before left the screen.
    EXPECT_FALSE(ads.screen().banner);
    banner->show();
    AdScreen s = ads.screen();
    EXPECT_TRUE(s.banner);
    EXPECT_EQ(s.bannerSize, c.size);
    EXPECT_EQ(s.bannerPosition, c.position);
    banner->hide();
    EXPECT_FALSE(ads.screen().banner);
    // Shown again so that the destructor has a visible banner to remove; left hidden, the checks
    // after it would pass without testing that.
    banner->show();
  }  // each banner destroyed with its object
  EXPECT_FALSE(ads.screen().banner);
}

TEST(AdsHouse, RewardedVideoCountsDownThenRewardsOnItsOwnThreadAndCannotBeClosedEarly) {
  AdsHouse ads(10ms, 80ms);
  // Atomic because the callbacks write them on the service's thread while this one reads them.
  std::atomic<int> rewarded{0}, closed{0};
  std::atomic<bool> onCaller{false};
  const auto me = std::this_thread::get_id();
  RewardedVideoEvents ev;
  ev.rewarded = [&] {
    ++rewarded;
    if (std::this_thread::get_id() == me) onCaller = true;
  };
  ev.closed = [&] { ++closed; };
  AdRewardedVideo& video = ads.rewardedVideo();
  video.subscribe(ev);
  EXPECT_FALSE(video.show());
  video.load("unit");
  ASSERT_TRUE(within(2000ms, [&] { return video.isLoaded(); }));
  ASSERT_TRUE(video.show());
  AdScreen s = ads.screen();
  EXPECT_EQ(s.full, Full::Rewarded);
  EXPECT_GT(s.countdown, 0.0f);
  // Asked for during the countdown, so the close must have no effect.
  ads.closeFullScreen();
  EXPECT_EQ(ads.screen().full, Full::Rewarded) << "watched to the end";
  // Waiting for closed rather than rewarded pins the order: when closed arrives, the reward must
  // already be given and the screen empty.
  ASSERT_TRUE(within(2000ms, [&] { return closed.load() == 1; }));
  EXPECT_EQ(rewarded, 1);
  EXPECT_FALSE(onCaller);
  EXPECT_EQ(ads.screen().full, Full::None);
}

TEST(AdsHouse, TheVideoClosedBeforeItsEndIsSkippedAndAfterItFinished) {
  AdsHouse ads(10ms, 60ms);
  ads.initialize("game", false);
  struct Case {
    std::chrono::milliseconds watched;
    ShowResult result;
  };
  // Against a video of 60ms, 0ms watched ends it early and 120ms is past its end.
  for (const Case& c : {Case{0ms, ShowResult::Skipped}, Case{120ms, ShowResult::Finished}}) {
    SCOPED_TRACE(c.watched.count());
    // Ready right after initialize, without a wait for the 10ms load, and in the second round as
    // soon as the first video is closed.
    ASSERT_TRUE(ads.isReady());
    std::vector<ShowResult> results;
    ads.show("rewardedVideo", [&](ShowResult r) { results.push_back(r); });
    EXPECT_EQ(ads.screen().full, Full::Video);
    EXPECT_FALSE(ads.isReady()) << "one video at a time";
    std::this_thread::sleep_for(c.watched);
    ads.closeFullScreen();
    EXPECT_EQ(ads.screen().full, Full::None);
    // Nothing waits before this check, so the callback must have run by the time closeFullScreen
    // returns, and exactly once.
    EXPECT_EQ(results, std::vector<ShowResult>{c.result});
  }
}

}  // namespace
}  // namespace platform
