#pragma once
// Measures tap windows: for each arrow or jump block the runner meets, the
// outcome of a tap on every frame from the one whose ahead cast can first
// see the block to a few frames after the block has left the cast (no
// bisection: a frame that kills inside the window, a hole, is seen).
//
// The game has no state of its own to save and load, so a tried frame
// starts from the run's state kept at the level of the process's memory.
// In a worker of the validator the process keeps an image of its memory
// where the block comes within reach; for each frame it plays the run on
// untapped to that frame, taps, plays on with the bot until the runner has
// the next block in view (or finishes, or dies), notes whether it lives
// and which diamonds it holds, and puts back every page the try wrote.
// Elsewhere each frame is tried in a copy of the run (fork, copy-on-write)
// taken on that frame, which taps at once: while the bot holds its tap the
// run itself walks the frames to try, and on the frame it taps a walker
// copy of it takes over the frames left and walks them untapped. Up to
// `jobs` copies run side by side per walker; their results come back over
// one pipe.
#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "app/LevelRun.h"

namespace eng {
class Object;
}  // namespace eng

namespace tapway {

class RunImage;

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

  // In a process of the validator's own (a worker), before any run is
  // built: its copies no longer share the kernel's records of its memory
  // with the other workers', and taps are tried in the process itself, its
  // memory kept and put back, where the kernel can track what a run
  // writes; elsewhere each tap is tried in a copy.
  static void prepareWorker();

  // Before each frame of the run, with whether the run taps in it.
  void beforeFrame(LevelRun& run, bool tap);
  // Once the run has ended: waits for every copy; the blocks in the order
  // the runner met them.
  std::vector<Block> finish(LevelRun& run);

 private:
  struct Record {
    std::int32_t block, frame, survived;
    DiamondSet held;
  };
  // The frames of one block still to try, up to `lastFrame`.
  struct Open {
    int block;
    eng::Object* target;
    int lastFrame;
  };
  eng::Object* upcoming(LevelRun& run) const;
  // The run, standing where the block came within reach, `offset` frames
  // on untapped, taps and plays on to a verdict.
  static Record tryTap(LevelRun& run, int block, eng::Object* target, int offset);
  // Every frame of a block tried here, from a kept image of the process's
  // memory put back after each; false when the image cannot be kept.
  bool probeHere(LevelRun& run, const Open& open);
  // Tries a tap on the run's coming frame for each open block.
  void probeOpen(LevelRun& run);
  void probe(LevelRun& run, const Open& open);
  // The run's end: the open blocks' frames left are frames on which the
  // untapped run has already ended.
  void closeOpen(LevelRun& run);
  // In a walker copy: walks the open blocks' frames left untapped; never
  // returns.
  [[noreturn]] void walk(LevelRun& run);
  void spawnSlot();
  void drain();
  void send(const Record& r);

  int jobs_;
  int children_ = 0;  // copies trying a tap
  std::vector<pid_t> walkers_;
  std::vector<Open> open_;
  int read_ = -1, write_ = -1;
  pid_t owner_;  // the run's own process: copies never read results
  std::vector<Block> blocks_;
  std::vector<Record> records_;
  std::unique_ptr<RunImage> image_;  // null: every tap is tried in a copy
  static bool imagesHere;
};

}  // namespace tapway
