#pragma once
// The desktop's ad services: the project's own house ads, no network. A
// load completes on the service's own thread after a short delay, and every
// rewarded-video event is raised from that thread, as a phone SDK does. What
// is on screen (AdScreen) is drawn by the game's overlay: a banner strip of
// the kind and position asked for, a full-screen card with a close button,
// and a rewarded video that counts down and then raises its reward.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/Ads.h"

namespace platform {

class AdsHouse : public AdSdk, public VideoAdService {
 public:
  using Clock = std::chrono::steady_clock;

  // How long a load takes, and how long a video (rewarded or not) plays.
  explicit AdsHouse(Clock::duration loadDelay = std::chrono::milliseconds(400),
                    Clock::duration videoLength = std::chrono::seconds(3));
  ~AdsHouse() override;
  AdsHouse(const AdsHouse&) = delete;
  AdsHouse& operator=(const AdsHouse&) = delete;

  // AdSdk
  void initialize(const std::string& appId) override;
  std::unique_ptr<AdBanner> createBanner(const std::string& unitId, BannerSize size, BannerPosition position) override;
  std::unique_ptr<AdInterstitial> createInterstitial(const std::string& unitId) override;
  AdRewardedVideo& rewardedVideo() override;
  AdScreen screen() const override;
  void closeFullScreen() override;

  // VideoAdService: the house video is always there once initialised. Its
  // close button is there at once; closed before it has played out, the
  // view counts as skipped.
  void initialize(const std::string& gameId, bool testMode) override;
  bool isReady(const std::string& placement = {}) const override;
  void show(const std::string& placement = {}, std::function<void(ShowResult)> result = {}) override;

 private:
  class Banner;
  class Interstitial;
  class Rewarded;
  struct Job {
    Clock::time_point due;
    std::function<void()> work;
  };

  // Runs `work` on the service's thread `after` from now.
  void later(Clock::duration after, std::function<void()> work);
  void run();

  const Clock::duration loadDelay_;
  const Clock::duration videoLength_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Job> jobs_;
  bool stopping_ = false;
  AdScreen screen_;
  Clock::time_point fullEnds_;  // when the video on screen (rewarded or not) has played out
  bool videoInitialised_ = false;
  std::function<void(ShowResult)> videoResult_;
  std::unique_ptr<Rewarded> rewarded_;
  std::thread thread_;  // last: started when everything it reads exists
};

}  // namespace platform
