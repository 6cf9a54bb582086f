/*
 * Plays both ad services from a script, with no timers. Calls are recorded as text, and those that
 * put an ad up also go into a second list, so a test can compare or count them. The rewarded video
 * raises its load result and its opening at once on the caller's thread; any of its events can
 * also be raised on demand from a separate thread. Handlers are copied under the mutex and called
 * after it is released.
 */
#include "platform/AdsScripted.h"

#include <algorithm>
#include <functional>
#include <thread>

namespace platform {

class AdsScripted::Banner : public AdBanner {
 public:
  Banner(AdsScripted& ads, BannerSize size, BannerPosition position) : ads_(ads), size_(size), position_(position) {}
  ~Banner() override {
    std::lock_guard lock(ads_.mutex_);
    if (mine_) ads_.screen_.banner = false;
  }
  // Gives for example "medium bottom-right", the ending of the load and show records.
  std::string kind() const { return std::string(toString(size_)) + " " + toString(position_); }
  void load() override { ads_.record("banner load " + kind()); }
  void show() override {
    // record() takes the mutex itself, so it comes before the lock here.
    ads_.record("banner show " + kind(), true);
    std::lock_guard lock(ads_.mutex_);
    ads_.screen_.banner = true;
    ads_.screen_.bannerSize = size_;
    ads_.screen_.bannerPosition = position_;
    mine_ = true;
  }
  void hide() override {
    ads_.record("banner hide");
    std::lock_guard lock(ads_.mutex_);
    if (mine_) ads_.screen_.banner = false;
  }
  void destroy() override {
    ads_.record("banner destroy");
    std::lock_guard lock(ads_.mutex_);
    if (mine_) ads_.screen_.banner = false;
    // Once cleared, the destructor no longer touches the strip, which another banner may have put
    // up since.
    mine_ = false;
  }

 private:
  AdsScripted& ads_;
  BannerSize size_;
  BannerPosition position_;
  bool mine_ = false;  // the strip on screen is this banner's
};

class AdsScripted::Interstitial : public AdInterstitial {
 public:
  explicit Interstitial(AdsScripted& ads) : ads_(ads) {}
  void load() override {
    ads_.record("interstitial load");
    const Script s = ads_.script();
    // A failure text outweighs loads: with loads true and any failure set, the interstitial stays
    // unloaded. No event tells of it; isLoaded() is the only sign.
    loaded_ = s.loads && s.failure.empty();
  }
  bool isLoaded() const override { return loaded_; }
  bool show() override {
    if (!loaded_) return false;
    loaded_ = false;  // an interstitial is shown once per load
    ads_.record("interstitial show", true);
    ads_.putFullScreen(AdScreen::FullScreen::Interstitial);
    return true;
  }

 private:
  AdsScripted& ads_;
  bool loaded_ = false;
};

// There are three outcomes. A failure text clears the loaded flag and goes to failedToLoad;
// otherwise loads sets the flag and raises loaded; with neither, no event comes and the flag keeps
// its value, like a load still under way.
void AdsScripted::Rewarded::load(const std::string& unitId) {
  ads_.record("rewarded load " + unitId);
  const Script s = ads_.script();
  const RewardedVideoEvents ev = events();
  if (!s.failure.empty()) {
    loaded_ = false;
    if (ev.failedToLoad) ev.failedToLoad(s.failure);
  } else if (s.loads) {
    loaded_ = true;
    if (ev.loaded) ev.loaded();
  }
}

bool AdsScripted::Rewarded::isLoaded() const { return loaded_; }

bool AdsScripted::Rewarded::show() {
  if (!loaded_) return false;
  loaded_ = false;
  ads_.record("rewarded show", true);
  ads_.putFullScreen(AdScreen::FullScreen::Rewarded);
  // Only opening is raised here; started, rewarded and closed wait until the test raises them.
  if (const auto ev = events(); ev.opening) ev.opening();
  return true;
}

void AdsScripted::Rewarded::subscribe(RewardedVideoEvents events) {
  std::lock_guard lock(ads_.mutex_);
  events_ = std::move(events);
}

RewardedVideoEvents AdsScripted::Rewarded::events() const {
  std::lock_guard lock(ads_.mutex_);
  return events_;
}

void AdsScripted::setScript(Script script) {
  std::lock_guard lock(mutex_);
  script_ = std::move(script);
}

AdsScripted::Script AdsScripted::script() const {
  std::lock_guard lock(mutex_);
  return script_;
}

std::vector<std::string> AdsScripted::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<std::string> AdsScripted::shown() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

// Counts whole records only: "banner hide" matches, but "banner show" does not match "banner show
// standard bottom-centre".
int AdsScripted::count(const std::string& call) const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(std::count(calls_.begin(), calls_.end(), call));
}

void AdsScripted::record(std::string call, bool shown) {
  std::lock_guard lock(mutex_);
  // Copied here first, because the line below moves the text away.
  if (shown) shown_.push_back(call);
  calls_.push_back(std::move(call));
}

// Without holdFullScreen the show is still recorded but the screen stays as it was, so there is
// nothing to close.
void AdsScripted::putFullScreen(AdScreen::FullScreen full) {
  std::lock_guard lock(mutex_);
  if (script_.holdFullScreen) screen_.full = full;
}

std::span<const AdsScripted::NamedEvent> AdsScripted::rewardedEventNames() {
  // Static, so the returned span stays valid after the call.
  static constexpr NamedEvent kNames[] = {
      {"loaded", RewardedEvent::Loaded},   {"failed", RewardedEvent::FailedToLoad},
      {"opening", RewardedEvent::Opening}, {"started", RewardedEvent::Started},
      {"rewarded", RewardedEvent::Rewarded}, {"closed", RewardedEvent::Closed},
      {"left", RewardedEvent::LeftApplication},
  };
  return kNames;
}

std::optional<AdsScripted::RewardedEvent> AdsScripted::rewardedEventNamed(std::string_view name) {
  for (const NamedEvent& n : rewardedEventNames())
    if (n.name == name) return n.event;
  return std::nullopt;
}

// Returns false when no handler is set for the event. The message is used for FailedToLoad alone.
bool AdsScripted::raiseRewardedOnThread(RewardedEvent event, const std::string& message) {
  const RewardedVideoEvents ev = rewarded_.events();
  std::function<void()> raise;
  switch (event) {
    case RewardedEvent::Loaded: raise = ev.loaded; break;
    case RewardedEvent::FailedToLoad:
      // Wrapped only when a handler is set: a lambda around an empty function would pass the check
      // below and throw when called.
      if (ev.failedToLoad) raise = [f = ev.failedToLoad, message] { f(message); };
      break;
    case RewardedEvent::Opening: raise = ev.opening; break;
    case RewardedEvent::Started: raise = ev.started; break;
    case RewardedEvent::Rewarded: raise = ev.rewarded; break;
    case RewardedEvent::Closed: {
      // The video is off the screen before the game hears of it.
      std::lock_guard lock(mutex_);
      // The lock ends with this case, before the thread starts, so the closed handler may itself
      // call screen().
      screen_.full = AdScreen::FullScreen::None;
      raise = ev.closed;
      break;
    }
    case RewardedEvent::LeftApplication: raise = ev.leftApplication; break;
  }
  if (!raise) return false;
  // The handler runs off the caller's thread but has finished when this returns, so a test can
  // check its effects at once. A handler that waits for the calling thread would never end.
  std::thread sdk(raise);
  sdk.join();
  return true;
}

// Follows the order of a video watched to its end; opening was already raised by show(). Events
// without a handler are passed over.
void AdsScripted::finishRewardedOnThread() {
  for (RewardedEvent e : {RewardedEvent::Started, RewardedEvent::Rewarded, RewardedEvent::Closed})
    raiseRewardedOnThread(e);
}

void AdsScripted::initialize(const std::string& appId) { record("initialize " + appId); }

std::unique_ptr<AdBanner> AdsScripted::createBanner(const std::string& unitId, BannerSize size,
                                                    BannerPosition position) {
  record("banner create " + unitId + " " + toString(size) + " " + toString(position));
  return std::make_unique<Banner>(*this, size, position);
}

std::unique_ptr<AdInterstitial> AdsScripted::createInterstitial(const std::string& unitId) {
  record("interstitial create " + unitId);
  return std::make_unique<Interstitial>(*this);
}

AdScreen AdsScripted::screen() const {
  std::lock_guard lock(mutex_);
  return screen_;
}

// Clears the screen and raises nothing: the closed event has to be raised separately, and a
// video's result was already given by show().
void AdsScripted::closeFullScreen() {
  record("close");
  std::lock_guard lock(mutex_);
  screen_.full = AdScreen::FullScreen::None;
}

void AdsScripted::initialize(const std::string& gameId, bool testMode) {
  record("video initialize " + gameId + (testMode ? " test" : ""));
}

bool AdsScripted::isReady(const std::string&) const { return script().videoReady; }

void AdsScripted::show(const std::string& placement, std::function<void(ShowResult)> result) {
  // One copy of the script decides both the refusal and the result, so a script set meanwhile
  // cannot mix the two.
  const Script s = script();
  if (!s.videoReady) {
    record("video refused " + (placement.empty() ? std::string("default") : placement));
    if (result) result(ShowResult::Failed);
    return;
  }
  record("video show " + (placement.empty() ? std::string("default") : placement), true);
  putFullScreen(AdScreen::FullScreen::Video);
  // Given before show() returns, even when the video is held on screen.
  if (result) result(s.videoResult);
}

}  // namespace platform
