#include "services/AdsManager.h"

#include <cmath>
#include <utility>

#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/Object.h"
#include "engine/ui/Graphic.h"
#include "platform/Network.h"

#ifndef TAPWAY_AD_APP_ID
#define TAPWAY_AD_APP_ID ""
#endif
#ifndef TAPWAY_AD_BANNER_ID
#define TAPWAY_AD_BANNER_ID ""
#endif
#ifndef TAPWAY_AD_INTERSTITIAL_ID
#define TAPWAY_AD_INTERSTITIAL_ID ""
#endif
#ifndef TAPWAY_AD_REWARDED_ID
#define TAPWAY_AD_REWARDED_ID ""
#endif
#ifndef TAPWAY_AD_VIDEO_GAME_ID
#define TAPWAY_AD_VIDEO_GAME_ID ""
#endif

namespace tapway {

eng::Ref<AdsManager> AdsManager::instance;
int AdsManager::AdsCounter = 0;
bool AdsManager::isInitialized = false;
bool AdsManager::IsNetAvailable = false;

namespace {
bool initDone = false;         // the 3 s wait has run and the services are up
eng::Ref<AdsManager> starter;  // the controller whose 3 s wait is running
std::function<void(eng::Engine&)> rewardHandler;

}  // namespace

AdsManager::AdsManager()
    : appId(TAPWAY_AD_APP_ID),
      BannerId(TAPWAY_AD_BANNER_ID),
      InterstitialId(TAPWAY_AD_INTERSTITIAL_ID),
      RewardedVideoId(TAPWAY_AD_REWARDED_ID),
      VideoAdId(TAPWAY_AD_VIDEO_GAME_ID) {}

void AdsManager::setRewardHandler(std::function<void(eng::Engine&)> handler) { rewardHandler = std::move(handler); }

void AdsManager::resetRun() {
  instance = nullptr;
  AdsCounter = 0;
  isInitialized = false;
  IsNetAvailable = false;
  initDone = false;
  starter = nullptr;
  rewardHandler = {};
}

void AdsManager::start() {
  sdk_ = engine().ads().sdk;
  video_ = engine().ads().video;
  if (isInitialized) {
    // A controller of a later scene. The run's services are up already (or
    // their start is pending on a controller still alive): it only becomes
    // the live one when the one before it is gone.
    if (initDone) {
      if (!instance) takeOver();
    } else if (!starter) {
      // The first controller went with its scene before its 3 s were up
      // (its wait went with it): this one starts the services instead, so
      // the run still gets its ads, once.
      startTask(InitializeAd());
    }
    return;
  }
  IsNetAvailable = engine().ads().network->reachability() != platform::Reachability::None;
  startTask(InitializeAd());
  isInitialized = true;
}

eng::Task AdsManager::InitializeAd() {
  starter = this;
  co_await eng::WaitSeconds{kInitDelay};
  instance = this;
  sdk_->initialize(appId);
  RequestInterstitial();
  video_->initialize(VideoAdId, false);
  rewardBasedVideo = &sdk_->rewardedVideo();
  subscribeRewarded();
  initDone = true;
}

void AdsManager::takeOver() {
  instance = this;
  RequestInterstitial();
  rewardBasedVideo = &sdk_->rewardedVideo();
}

void AdsManager::subscribeRewarded() {
  // Raised on the SDK's thread: each is handed to the main thread, where the
  // live controller (whichever that is by then) takes it.
  base::MainThreadQueue* main = &engine().mainThread();
  // Work posted to the queue runs inside one of this engine's frames, so
  // the engine is there when it does.
  eng::Engine* owner = &engine();
  auto onMain = [main](std::function<void()> work) { main->post(std::move(work)); };
  platform::RewardedVideoEvents ev;
  ev.loaded = [onMain] { onMain([] { base::log::info("HandleRewardBasedVideoLoaded event received"); }); };
  ev.failedToLoad = [onMain](const std::string& message) {
    onMain(
        [message] { base::log::warning("HandleRewardBasedVideoFailedToLoad event received with message: " + message); });
  };
  ev.opening = [onMain] { onMain([] { base::log::info("HandleRewardBasedVideoOpened event received"); }); };
  ev.started = [onMain] { onMain([] { base::log::info("HandleRewardBasedVideoStarted event received"); }); };
  ev.rewarded = [onMain, owner] {
    onMain([owner] {
      if (rewardHandler)
        rewardHandler(*owner);
      else
        base::log::warning("rewarded video finished with nothing to take the reward");
    });
  };
  ev.closed = [onMain] { onMain([] { base::log::info("HandleRewardBasedVideoClosed event received"); }); };
  ev.leftApplication = [onMain] {
    onMain([] { base::log::info("HandleRewardBasedVideoLeftApplication event received"); });
  };
  sdk_->rewardedVideo().subscribe(std::move(ev));
}

// --- Banners. ---

void AdsManager::Showbanner() {
  if (bannerView) {
    bannerView->show();
    return;
  }
  bannerView = sdk_->createBanner(BannerId, platform::BannerSize::Standard, platform::BannerPosition::BottomCenter);
  bannerView->show();
  bannerView->load();
}

void AdsManager::RequestSmallBanner() {
  if (bannerView) {
    bannerView->destroy();
    base::log::info("Null tha banner 2");
  } else {
    base::log::info("Null tha banner");
  }
  // A destroyed banner cannot be shown again: the smart strip is a new one.
  bannerView = sdk_->createBanner(BannerId, platform::BannerSize::Smart, platform::BannerPosition::BottomCenter);
  bannerView->show();
  bannerView->load();
}

void AdsManager::RequestMediumBanner() {
  if (bannerView) bannerView->destroy();
  bannerView =
      sdk_->createBanner(BannerId, platform::BannerSize::MediumRectangle, platform::BannerPosition::BottomRight);
  bannerView->load();
}

void AdsManager::Hidebanner() {
  if (bannerView) bannerView->hide();
}

void AdsManager::RemoveAllBanner() {
  if (!bannerView) return;
  bannerView->hide();
  bannerView->destroy();
  bannerView.reset();
}

// --- Full-screen ads. ---

void AdsManager::RequestInterstitial() {
  interstitial = sdk_->createInterstitial(InterstitialId);
  interstitial->load();
}

void AdsManager::ShowInterstitial() {
  if (!IsNetAvailable || !interstitial) return;
  if (interstitial->isLoaded()) {
    interstitial->show();
    interstitial->load();
  } else {
    interstitial->load();
    base::log::info("Interstitial is not ready yet");
  }
}

void AdsManager::Winner() {
  if (!IsNetAvailable) return;
  ++AdsCounter;
  if (AdsCounter < 2) {
    if (interstitial && interstitial->isLoaded()) {
      interstitial->show();
      base::log::info("ad is calling");
    } else {
      RequestInterstitial();
    }
    return;
  }
  if (video_->isReady())
    video_->show();
  else if (interstitial && interstitial->isLoaded())
    interstitial->show();
  else
    RequestInterstitial();
  AdsCounter = 0;
}

void AdsManager::RequestRewardBasedVideo() {
  if (rewardBasedVideo) rewardBasedVideo->load(RewardedVideoId);
}

void AdsManager::ShowRewardBasedVideo() {
  if (!rewardBasedVideo) return;
  if (rewardBasedVideo->isLoaded()) {
    rewardBasedVideo->show();
    rewardBasedVideo->load(RewardedVideoId);
  } else {
    rewardBasedVideo->load(RewardedVideoId);
    base::log::info("Reward based video ad is not ready yet");
  }
}

void AdsManager::pause() {
  if (video_->isReady()) video_->show();
}

void AdsManager::CloseHouseAd() { sdk_->closeFullScreen(); }

// --- The house-ad overlay. ---

void AdsManager::update() { drawOverlay(); }

void AdsManager::onDestroy() {
  // A scene change under a full-screen ad (the back key) must not leave the
  // card up with no overlay left to close it; the new scene starts with
  // time running (the engine's scene load).
  if (heldTimeScale_ < 0) return;
  heldTimeScale_ = -1;
  if (sdk_) sdk_->closeFullScreen();
}

void AdsManager::drawOverlay() {
  if (!sdk_ || instance.get() != this) return;
  using Full = platform::AdScreen::FullScreen;
  const platform::AdScreen s = sdk_->screen();
  eng::setShown(houseBanner, s.banner && s.bannerSize == platform::BannerSize::Standard);
  eng::setShown(houseSmartBanner, s.banner && s.bannerSize == platform::BannerSize::Smart);
  eng::setShown(houseMediumBanner, s.banner && s.bannerSize == platform::BannerSize::MediumRectangle);
  eng::setShown(houseInterstitial, s.full == Full::Interstitial);
  eng::setShown(houseVideo, s.full == Full::Video);
  eng::setShown(houseRewarded, s.full == Full::Rewarded);
  // The rewarded video is watched to its end: no close button on it.
  eng::setShown(houseClose, s.full == Full::Interstitial || s.full == Full::Video);
  // A full-screen ad holds the game, as a phone does while the ad's own
  // screen is in front: a runner restarting behind the card would die unseen.
  float& scale = engine().time().timeScale;
  if (s.full != Full::None && heldTimeScale_ < 0) {
    heldTimeScale_ = scale;
    scale = 0;
  } else if (s.full == Full::None && heldTimeScale_ >= 0) {
    scale = heldTimeScale_;
    heldTimeScale_ = -1;
  }
  auto secondsLeft = [&] { return std::to_string(static_cast<int>(std::ceil(s.countdown))); };
  if (eng::Text* t = houseCountdown.get())
    if (s.full == Full::Rewarded) t->setText(secondsLeft());
  if (eng::Text* t = houseVideoCountdown.get())
    if (s.full == Full::Video) t->setText(s.countdown > 0 ? secondsLeft() : "");
}

void AdsManager::describe(eng::TypeBuilder<AdsManager>& b) {
  b.field("appId", &AdsManager::appId);
  b.field("BannerId", &AdsManager::BannerId);
  b.field("InterstitialId", &AdsManager::InterstitialId);
  b.field("RewardedVideoId", &AdsManager::RewardedVideoId);
  b.field("VideoAdId", &AdsManager::VideoAdId);
  b.field("houseBanner", &AdsManager::houseBanner);
  b.field("houseSmartBanner", &AdsManager::houseSmartBanner);
  b.field("houseMediumBanner", &AdsManager::houseMediumBanner);
  b.field("houseInterstitial", &AdsManager::houseInterstitial);
  b.field("houseVideo", &AdsManager::houseVideo);
  b.field("houseVideoCountdown", &AdsManager::houseVideoCountdown);
  b.field("houseRewarded", &AdsManager::houseRewarded);
  b.field("houseCountdown", &AdsManager::houseCountdown);
  b.field("houseClose", &AdsManager::houseClose);
  b.op("Showbanner", &AdsManager::Showbanner);
  b.op("RequestSmallBanner", &AdsManager::RequestSmallBanner);
  b.op("RequestMediumBanner", &AdsManager::RequestMediumBanner);
  b.op("Hidebanner", &AdsManager::Hidebanner);
  b.op("RemoveAllBanner", &AdsManager::RemoveAllBanner);
  b.op("ShowInterstitial", &AdsManager::ShowInterstitial);
  b.op("Winner", &AdsManager::Winner);
  b.op("RequestRewardBasedVideo", &AdsManager::RequestRewardBasedVideo);
  b.op("ShowRewardBasedVideo", &AdsManager::ShowRewardBasedVideo);
  b.op("pause", &AdsManager::pause);
  b.op("CloseHouseAd", &AdsManager::CloseHouseAd);
}

}  // namespace tapway
