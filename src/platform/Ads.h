#pragma once
// The advertising services the game talks to: a banner / interstitial /
// rewarded-video SDK and a second service that plays full-screen video ads
// by placement name. On a phone these are outside SDKs; here the desktop
// runs the project's own house ads and tests run a scripted stand-in.
//
// Threads: an SDK may complete loads and raise its events on a thread of its
// own. Anything that touches scene objects goes through base::MainThreadQueue,
// which the engine drains once per frame on its own thread.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

enum class BannerSize { Standard, Smart, MediumRectangle };
enum class BannerPosition { BottomCenter, BottomRight };

const char* toString(BannerSize size);
const char* toString(BannerPosition position);

class AdBanner {
 public:
  virtual ~AdBanner() = default;
  virtual void load() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void destroy() = 0;
};

class AdInterstitial {
 public:
  virtual ~AdInterstitial() = default;
  virtual void load() = 0;
  virtual bool isLoaded() const = 0;
  // False when nothing was loaded: nothing is shown then.
  virtual bool show() = 0;
};

// The rewarded video's events; any of them may be raised on the SDK's thread.
struct RewardedVideoEvents {
  std::function<void()> loaded;
  std::function<void(const std::string& message)> failedToLoad;
  std::function<void()> opening;
  std::function<void()> started;
  std::function<void()> rewarded;
  std::function<void()> closed;
  std::function<void()> leftApplication;
};

class AdRewardedVideo {
 public:
  virtual ~AdRewardedVideo() = default;
  virtual void load(const std::string& unitId) = 0;
  virtual bool isLoaded() const = 0;
  virtual bool show() = 0;
  // Replaces the handlers (set once, before the first load).
  virtual void subscribe(RewardedVideoEvents events) = 0;
};

// What the ad services have on screen, for the overlay that draws it.
struct AdScreen {
  enum class FullScreen { None, Interstitial, Rewarded, Video };
  bool banner = false;
  BannerSize bannerSize = BannerSize::Standard;
  BannerPosition bannerPosition = BannerPosition::BottomCenter;
  FullScreen full = FullScreen::None;
  float countdown = 0;  // s left on a video (rewarded or not)
};

class AdSdk {
 public:
  virtual ~AdSdk() = default;
  virtual void initialize(const std::string& appId) = 0;
  virtual std::unique_ptr<AdBanner> createBanner(const std::string& unitId, BannerSize size,
                                                 BannerPosition position) = 0;
  virtual std::unique_ptr<AdInterstitial> createInterstitial(const std::string& unitId) = 0;
  // The SDK's single rewarded-video object.
  virtual AdRewardedVideo& rewardedVideo() = 0;
  virtual AdScreen screen() const = 0;
  // The player closes the full-screen ad on show (the close button).
  virtual void closeFullScreen() = 0;
};

class VideoAdService {
 public:
  enum class ShowResult { Failed, Skipped, Finished };
  virtual ~VideoAdService() = default;
  virtual void initialize(const std::string& gameId, bool testMode) = 0;
  // An empty placement is the service's default one.
  virtual bool isReady(const std::string& placement = {}) const = 0;
  virtual void show(const std::string& placement = {}, std::function<void(ShowResult)> result = {}) = 0;
};

class Network;

// The services an engine reaches, replaced as a whole by the app.
struct AdServices {
  std::shared_ptr<AdSdk> sdk;
  std::shared_ptr<VideoAdService> video;
  std::shared_ptr<Network> network;
};

// The scripted services, loads completing at once, on a reachable network.
AdServices scriptedAdServices();
// The house ads on the machine's own network reachability.
AdServices houseAdServices();

}  // namespace platform
