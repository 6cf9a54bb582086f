#pragma once
// Measures tap windows: for each arrow or jump block the runner meets, the
// outcome of a tap on every frame from the one whose ahead cast can first
// see the block to a few frames after the block has left the cast (no
// bisection: a frame that kills inside the window, a hole, is seen).
//
// The game has no state of its own to save and load, so the state at the
// frame the block comes within reach is kept the way the operating system
// keeps it cheaply: the run is copied there (fork, copy-on-write) once per
// frame to be tried, all at that one moment, so the run itself writes
// nothing between the copies. Each copy runs on to its frame, taps, and
// plays on with the bot until the runner has the next block in view (or
// finishes, or dies), then reports whether it lives and how many diamonds
// it holds. Up to `jobs` copies run side by side; results come back over
// one pipe.
#include <sys/types.h>

#include <cstdint>
#include <vector>

#include "app/LevelRun.h"

namespace eng {
class Object;
}  // namespace eng

namespace tapway {

class TapWindowSearch {
 public:
  // What a tap on one frame gives.
  struct Outcome {
    bool tried = false;
    bool survived = false;
    DiamondSet held;  // the level's diamonds held when the next block came into view
  };
  // One block's frames, in order from `firstFrame`.
  struct Block {
    eng::Object* block = nullptr;
    int firstFrame = 0;    // the run's frame of outcomes[0]
    std::vector<Outcome> outcomes;
  };

  explicit TapWindowSearch(int jobs);
  ~TapWindowSearch();
  TapWindowSearch(const TapWindowSearch&) = delete;
  TapWindowSearch& operator=(const TapWindowSearch&) = delete;

  // Before each frame of the run.
  void beforeFrame(LevelRun& run);
  // Waits for every copy; the blocks in the order the runner met them.
  std::vector<Block> finish();

 private:
  struct Record {
    std::int32_t block, frame, survived;
    DiamondSet held;
  };
  eng::Object* upcoming(LevelRun& run) const;
  void probe(LevelRun& run, int block, eng::Object* target, int offset);
  void spawnSlot();
  void drain();

  int jobs_;
  int children_ = 0;
  int read_ = -1, write_ = -1;
  pid_t owner_;  // the run's own process: copies never read results
  std::vector<Block> blocks_;
  std::vector<Record> records_;
};

}  // namespace tapway
