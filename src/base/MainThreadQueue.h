#pragma once
// Work handed from any thread to the main thread: the ad services' events
// reach the scene through it. The engine drains it once per frame, on its
// own thread, after the frame updates.
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace base {

// Work handed from any thread to the main thread. Each posted item runs
// exactly once, on the drain that follows it.
class MainThreadQueue {
 public:
  void post(std::function<void()> work);
  // Runs what was posted before the call; work posted while it runs waits
  // for the next drain. Returns how many items ran.
  std::size_t drain();

 private:
  std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace base
