#pragma once
// The ad services for tests, scenarios and headless runs: every load
// completes or fails at once as scripted, nothing is drawn, and every call
// is recorded ("interstitial load", "banner show standard bottom-centre"...)
// so a test can read what was asked and what was shown.
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Ads.h"

namespace platform {

class AdsScripted : public AdSdk, public VideoAdService {
 public:
  struct Script {
    bool loads = true;        // loads complete (false: they never do)
    std::string failure{};    // non-empty: every load fails with this message
    bool videoReady = false;  // the video-ad service's placements are ready
    VideoAdService::ShowResult videoResult = VideoAdService::ShowResult::Finished;
    // A full-screen ad stays on screen until closed; otherwise it is over as
    // soon as it is shown (nobody is there to close it in a headless run).
    bool holdFullScreen = false;
  };

  AdsScripted() = default;
  explicit AdsScripted(Script script) : script_(std::move(script)) {}

  void setScript(Script script);
  Script script() const;
  // Every call so far, in order; `shown` only the ones that put an ad on screen.
  std::vector<std::string> calls() const;
  std::vector<std::string> shown() const;
  int count(const std::string& call) const;

  // The rewarded video's events, each as the SDK raises it.
  enum class RewardedEvent { Loaded, FailedToLoad, Opening, Started, Rewarded, Closed, LeftApplication };
  struct NamedEvent {
    std::string_view name;
    RewardedEvent event;
  };
  // Their names in scenarios ("loaded", "failed", "opening", "started",
  // "rewarded", "closed", "left"), in the order they are subscribed.
  static std::span<const NamedEvent> rewardedEventNames();
  static std::optional<RewardedEvent> rewardedEventNamed(std::string_view name);

  // Raises one event of the rewarded video from a thread of its own, as the
  // SDK does, and returns when that thread has ended. A failed load carries
  // `message`; "closed" takes the video off the screen first. False when
  // nobody is subscribed to that event (the ads have not started).
  bool raiseRewardedOnThread(RewardedEvent event, const std::string& message = {});
  // The events of a view watched to its end: started, rewarded, closed.
  void finishRewardedOnThread();

  // AdSdk
  void initialize(const std::string& appId) override;
  std::unique_ptr<AdBanner> createBanner(const std::string& unitId, BannerSize size, BannerPosition position) override;
  std::unique_ptr<AdInterstitial> createInterstitial(const std::string& unitId) override;
  AdRewardedVideo& rewardedVideo() override { return rewarded_; }
  AdScreen screen() const override;
  void closeFullScreen() override;

  // VideoAdService
  void initialize(const std::string& gameId, bool testMode) override;
  bool isReady(const std::string& placement = {}) const override;
  void show(const std::string& placement = {}, std::function<void(ShowResult)> result = {}) override;

 private:
  class Banner;
  class Interstitial;
  class Rewarded : public AdRewardedVideo {
   public:
    explicit Rewarded(AdsScripted& ads) : ads_(ads) {}
    void load(const std::string& unitId) override;
    bool isLoaded() const override;
    bool show() override;
    void subscribe(RewardedVideoEvents events) override;
    RewardedVideoEvents events() const;

   private:
    AdsScripted& ads_;
    bool loaded_ = false;
    RewardedVideoEvents events_;
  };

  void record(std::string call, bool shown = false);
  void putFullScreen(AdScreen::FullScreen full);

  mutable std::mutex mutex_;
  Script script_;
  std::vector<std::string> calls_;
  std::vector<std::string> shown_;
  AdScreen screen_;
  Rewarded rewarded_{*this};
};

}  // namespace platform
