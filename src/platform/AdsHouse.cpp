/*
 * Plays house ads on a timer: loads and rewarded-video events are jobs with a due time, run by one
 * worker thread, the earliest first. The ad objects post jobs through later() and write what is on
 * show into the shared screen_, which screen() copies out for drawing. One mutex guards the job
 * list, the screen and the handlers; it is not recursive, so jobs and callbacks run with it
 * released. The plain video needs no job: its result is given when closeFullScreen() is called.
 */
#include "platform/AdsHouse.h"

#include <algorithm>
#include <atomic>

#include "base/Log.h"

namespace platform {

// Loaded state shared with jobs still pending on the service's thread, so a
// load that completes after its ad object is gone touches nothing freed.
struct LoadState {
  std::atomic<bool> loaded{false};
};

class AdsHouse::Banner : public AdBanner {
 public:
  Banner(AdsHouse& ads, BannerSize size, BannerPosition position) : ads_(ads), size_(size), position_(position) {}
  ~Banner() override { destroy(); }
  void load() override {}  // the house banner is drawn from the game's own art
  void show() override {
    std::lock_guard lock(ads_.mutex_);
    ads_.screen_.banner = true;
    ads_.screen_.bannerSize = size_;
    ads_.screen_.bannerPosition = position_;
    mine_ = true;
  }
  void hide() override {
    std::lock_guard lock(ads_.mutex_);
    // A banner that was never shown leaves the strip alone, so destroying it does not take down
    // another banner's.
    if (mine_) ads_.screen_.banner = false;
  }
  void destroy() override {
    hide();
    mine_ = false;
  }

 private:
  AdsHouse& ads_;
  BannerSize size_;
  BannerPosition position_;
  bool mine_ = false;
};

class AdsHouse::Interstitial : public AdInterstitial {
 public:
  explicit Interstitial(AdsHouse& ads) : ads_(ads) {}
  void load() override {
    auto state = state_;
    ads_.later(ads_.loadDelay_, [state] { state->loaded = true; });
  }
  bool isLoaded() const override { return state_->loaded; }
  bool show() override {
    // The exchange reads and clears the flag in one step, so a load is good for one show at most.
    if (!state_->loaded.exchange(false)) return false;
    std::lock_guard lock(ads_.mutex_);
    ads_.screen_.full = AdScreen::FullScreen::Interstitial;
    return true;
  }

 private:
  AdsHouse& ads_;
  std::shared_ptr<LoadState> state_ = std::make_shared<LoadState>();
};

class AdsHouse::Rewarded : public AdRewardedVideo {
 public:
  explicit Rewarded(AdsHouse& ads) : ads_(ads) {}
  void load(const std::string&) override {
    // The job may keep this: the service owns the object, and its destructor joins the worker
    // before rewarded_ is destroyed.
    ads_.later(ads_.loadDelay_, [this] {
      loaded_ = true;
      if (auto ev = events(); ev.loaded) ev.loaded();
    });
  }
  bool isLoaded() const override { return loaded_; }
  bool show() override {
    if (!loaded_.exchange(false)) return false;
    {
      // This lock must end before the later() calls below, which take the same mutex.
      std::lock_guard lock(ads_.mutex_);
      ads_.screen_.full = AdScreen::FullScreen::Rewarded;
      ads_.fullEnds_ = Clock::now() + ads_.videoLength_;
    }
    // Due at once, yet still raised from the worker thread and not inside show().
    ads_.later({}, [this] {
      auto ev = events();
      if (ev.opening) ev.opening();
      if (ev.started) ev.started();
    });
    ads_.later(ads_.videoLength_, [this] {
      auto ev = events();
      if (ev.rewarded) ev.rewarded();
      {
        // The screen is cleared between the reward and the closed event, so a closed handler
        // already finds it free for another ad.
        std::lock_guard lock(ads_.mutex_);
        ads_.screen_.full = AdScreen::FullScreen::None;
      }
      if (ev.closed) ev.closed();
    });
    return true;
  }
  void subscribe(RewardedVideoEvents events) override {
    std::lock_guard lock(ads_.mutex_);
    events_ = std::move(events);
  }
  // Returns a copy, so a handler runs without the mutex and may itself call load() or show(),
  // which take it.
  RewardedVideoEvents events() const {
    std::lock_guard lock(ads_.mutex_);
    return events_;
  }

 private:
  AdsHouse& ads_;
  std::atomic<bool> loaded_{false};
  RewardedVideoEvents events_;  // guarded by the service's mutex
};

AdsHouse::AdsHouse(Clock::duration loadDelay, Clock::duration videoLength)
    : loadDelay_(loadDelay),
      videoLength_(videoLength),
      rewarded_(std::make_unique<Rewarded>(*this)),
      thread_([this] { run(); }) {}

// A job already running is finished first, as join() waits for it; jobs still queued are dropped
// without being run.
AdsHouse::~AdsHouse() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void AdsHouse::later(Clock::duration after, std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({Clock::now() + after, std::move(work)});
  }
  wake_.notify_all();
}

// Each wake goes back to the top and picks the earliest job again, since a wake may be spurious or
// bring a nearer one. With a load due in 400 ms, a job posted with no delay ends that wait and
// runs first.
void AdsHouse::run() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (jobs_.empty()) {
      wake_.wait(lock);
      continue;
    }
    auto next = std::min_element(jobs_.begin(), jobs_.end(), [](const Job& a, const Job& b) { return a.due < b.due; });
    if (next->due > Clock::now()) {
      const Clock::time_point due = next->due;  // a job posted meanwhile may move the list
      wake_.wait_until(lock, due);
      continue;
    }
    // Taken out and erased before unlocking: the work may call later(), which can move the list
    // and leave the iterator dangling.
    std::function<void()> work = std::move(next->work);
    jobs_.erase(next);
    lock.unlock();
    work();
    lock.lock();
  }
}

void AdsHouse::initialize(const std::string& appId) { base::log::info("house ads for " + appId); }

std::unique_ptr<AdBanner> AdsHouse::createBanner(const std::string&, BannerSize size, BannerPosition position) {
  return std::make_unique<Banner>(*this, size, position);
}

AdRewardedVideo& AdsHouse::rewardedVideo() { return *rewarded_; }

std::unique_ptr<AdInterstitial> AdsHouse::createInterstitial(const std::string&) {
  return std::make_unique<Interstitial>(*this);
}

AdScreen AdsHouse::screen() const {
  std::lock_guard lock(mutex_);
  AdScreen s = screen_;
  if (s.full == AdScreen::FullScreen::Rewarded || s.full == AdScreen::FullScreen::Video)
    s.countdown = std::max(0.0f, std::chrono::duration<float>(fullEnds_ - Clock::now()).count());
  return s;
}

// The callback is moved out under the lock and called after it, so it may show the next video.
// With a 3 s video, closing after 1 s gives Skipped and after 3 s or more Finished; an
// interstitial gives no result.
void AdsHouse::closeFullScreen() {
  std::function<void(ShowResult)> result;
  bool playedOut = false;
  {
    std::lock_guard lock(mutex_);
    // The rewarded video has no close button until it has played out.
    if (screen_.full == AdScreen::FullScreen::Rewarded) return;
    if (screen_.full == AdScreen::FullScreen::Video) {
      result = std::move(videoResult_);
      playedOut = Clock::now() >= fullEnds_;
    }
    screen_.full = AdScreen::FullScreen::None;
  }
  if (result) result(playedOut ? ShowResult::Finished : ShowResult::Skipped);
}

void AdsHouse::initialize(const std::string& gameId, bool) {
  std::lock_guard lock(mutex_);
  // An empty game id leaves the service uninitialised, so isReady() stays false and show() reports
  // Failed.
  videoInitialised_ = !gameId.empty();
}

bool AdsHouse::isReady(const std::string&) const {
  std::lock_guard lock(mutex_);
  return videoInitialised_ && screen_.full == AdScreen::FullScreen::None;
}

void AdsHouse::show(const std::string&, std::function<void(ShowResult)> result) {
  {
    std::lock_guard lock(mutex_);
    if (videoInitialised_ && screen_.full == AdScreen::FullScreen::None) {
      screen_.full = AdScreen::FullScreen::Video;
      fullEnds_ = Clock::now() + videoLength_;
      videoResult_ = std::move(result);
      return;
    }
  }
  if (result) result(ShowResult::Failed);
}

}  // namespace platform
