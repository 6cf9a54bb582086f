#pragma once
// Finds tap windows: the frames in which a tap still works. When a block
// comes into the runner's view, the run is forked; the copy (a snapshot of
// the whole game at that frame) waits to hear when the bot tapped, then
// forks again for every frame it tries, tapping there and letting the bot
// play on until the next tap has worked or the runner is gone. The run
// itself goes on without waiting; up to `jobs` searches run side by side.
#include <sys/types.h>

#include <deque>
#include <vector>

namespace eng {
class Object;
}  // namespace eng

namespace tapway {

class LevelRun;

class TapWindowSearch {
 public:
  // Offsets in frames from the frame the block came into view; -1 when
  // there is no window (the bot never tapped, or the search failed).
  struct Window {
    int first = -1, last = -1;
  };
  struct Result {
    eng::Object* block = nullptr;
    int firstFrame = 0;  // the run's frame when the block came into view
    Window window;
  };

  explicit TapWindowSearch(int jobs);
  ~TapWindowSearch();
  TapWindowSearch(const TapWindowSearch&) = delete;
  TapWindowSearch& operator=(const TapWindowSearch&) = delete;

  // `block` has just come into view in `run` (before this frame's tap).
  void start(LevelRun& run, eng::Object* block);
  // The bot tapped `block` on the run's frame `frame`.
  void tapped(eng::Object* block, int frame);
  // Waits for every search; results in the order the blocks came into view.
  std::vector<Result> finish();

 private:
  struct Probe {
    pid_t pid = -1;
    int toProbe = -1;    // the bot's offset, once it tapped
    int fromProbe = -1;  // the window
    bool offsetSent = false;
    bool collected = false;
    Result result;
  };
  void send(Probe& p, int offset);
  void giveUpUnsent();
  int running() const;
  void collectOldest();
  void collect(Probe& p);

  int jobs_;
  std::deque<Probe> probes_;
};

}  // namespace tapway
