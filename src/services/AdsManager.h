#pragma once
// The advertising controller: starts the ad services once per run, 3 s after
// the first controller wakes, and offers what the screens call at fixed
// moments - a banner while a level is played, an interstitial on the way
// back to the menus, an ad on every second play-again and a rewarded video
// that earns snails. It also draws the desktop's house ads on its overlay.
//
// The counters and the once-per-run flags are static: they last the whole
// run whatever scenes come and go. `instance` is a weak reference, so a
// controller destroyed with its scene never leaves it dangling; the next
// controller to wake takes over as the live one.
#include <functional>
#include <memory>
#include <string>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Task.h"
#include "engine/TypeRegistry.h"
#include "platform/Ads.h"

namespace eng {
class Engine;
class Text;
}  // namespace eng

namespace tapway {

class AdsManager : public eng::Component {
 public:
  static eng::Ref<AdsManager> instance;
  static int AdsCounter;
  static bool isInitialized;
  static bool IsNetAvailable;

  std::unique_ptr<platform::AdBanner> bannerView;
  std::unique_ptr<platform::AdInterstitial> interstitial;
  platform::AdRewardedVideo* rewardBasedVideo = nullptr;  // the SDK's own, lives with it

  std::string appId;
  std::string BannerId;
  std::string InterstitialId;
  std::string RewardedVideoId;
  std::string VideoAdId;

  // The house-ad overlay (scene-set): one strip per banner kind, the
  // full-screen cards, the countdown label and the close button.
  eng::ObjectRef houseBanner;
  eng::ObjectRef houseSmartBanner;
  eng::ObjectRef houseMediumBanner;
  eng::ObjectRef houseInterstitial;
  eng::ObjectRef houseVideo;
  eng::ObjectRef houseRewarded;
  eng::Ref<eng::Text> houseCountdown;
  eng::Ref<eng::Text> houseVideoCountdown;  // the skippable video's seconds left
  eng::ObjectRef houseClose;

  static constexpr float kInitDelay = 3.0f;  // s after the first controller's first activation
  static constexpr const char* kRewardedPlacement = "rewardedVideo";

  AdsManager();
  void start() override;
  void update() override;
  void onDestroy() override;

  void Showbanner();
  void RequestSmallBanner();
  void RequestMediumBanner();
  void Hidebanner();
  void RemoveAllBanner();
  void ShowInterstitial();
  void RequestInterstitial();
  void Winner();
  void RequestRewardBasedVideo();
  void ShowRewardBasedVideo();
  void pause();
  eng::Task InitializeAd();
  // The close button of a full-screen house ad.
  void CloseHouseAd();

  // Whoever hands out the reward (the snail shop) takes the rewarded event
  // here; it runs on the main thread, once per event, and is given the
  // engine whose frame delivers it (to bank a reward in its store when no
  // scene object takes it).
  static void setRewardHandler(std::function<void(eng::Engine&)> handler);
  // A new run for the statics (tests that start several in one process).
  static void resetRun();

  static void describe(eng::TypeBuilder<AdsManager>& b);

 private:
  void takeOver();
  void subscribeRewarded();
  void drawOverlay();

  std::shared_ptr<platform::AdSdk> sdk_;
  std::shared_ptr<platform::VideoAdService> video_;
  // The game's time scale before a full-screen ad stopped it; negative while
  // no ad holds the game.
  float heldTimeScale_ = -1;
};

}  // namespace tapway
