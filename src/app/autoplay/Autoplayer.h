#pragma once
// The play-testing bot. It taps for each arrow and jump block ahead, using
// only what a player sees: the runner's own ahead cast (its last hit record).
// It taps as late as is safe - just before the runner reaches the block - so
// turns happen close to the block's centre and jumps start at the pad's edge.
#include "engine/Handle.h"

namespace eng {
class Engine;
}

namespace tapway {

class PlayerController;

// The runner's pace, units per second: what it moves at. After a jump its
// body keeps the speed it had, whatever the markers since have set, so the
// larger of its set speed and its body's speed.
float runnerPace(const PlayerController& runner);

class Autoplayer {
 public:
  // Decides, before a frame, whether the player taps in that frame.
  bool shouldTap(eng::Engine& engine);
  // Forgets the last block tapped (a new runner, a new scene).
  void reset() { lastTapped_ = {}; }
  // Counts `block` as tapped, as if the bot had tapped it (a tap made for
  // it by someone else).
  void remember(eng::Object* block) { lastTapped_ = block; }
  // While on, taps for the player before each frame it is asked about.
  bool enabled = false;
  void beforeFrame(eng::Engine& engine);

 private:
  eng::ObjectRef lastTapped_;
};

}  // namespace tapway
