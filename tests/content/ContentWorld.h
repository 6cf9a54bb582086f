#pragma once
// The game's own generated content (assets/) on a headless engine, with
// every component type the scenes and templates name registered, and a bot
// that plays the levels by the runner's own look-ahead.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Math.h"

namespace tapway::test {

std::unique_ptr<eng::Engine> makeContentEngine(std::uint64_t seed = 1);

// Builds every level that has data (Level1, Level2, ... until one is
// missing) into an empty scene of `e`, as the level loader does; returns
// their roots in level order.
std::vector<eng::Object*> buildAllLevels(eng::Engine& e);

// When a tap comes while the block the runner must tap for is in its ahead
// cast: as soon as it is seen, a little before the runner reaches it, or on
// the last frame before it drops out of the cast.
enum class Timing { Early, Middle, Late };

struct TapPlan {
  Timing turns = Timing::Middle;
  Timing jumps = Timing::Middle;
  bool jump = true;  // false: never tap for a jump pad
  bool turn = true;  // false: never tap for an arrow
};

struct PlayResult {
  bool runnerGone = false;  // destroyed (death or stop marker) before time ran out
  eng::Vec3 last;           // the runner's last position
  int turnTaps = 0;
  int jumpTaps = 0;
};

// Plays the "Game" scene (already loaded in `e`) with `plan` until the
// runner is gone, `until` holds (checked after every frame) or `seconds` of
// 60 Hz frames have passed. The bot only taps when an arrow pointing away
// from its heading, or a jump pad, is under the runner's ahead cast, so a
// tap never lands on plain ground.
PlayResult playGame(eng::Engine& e, TapPlan plan, double seconds = 150,
                    const std::function<bool(eng::Engine&)>& until = {});

}  // namespace tapway::test
