// A turn tapped early leaves the runner off its new lane: on level 121 the
// taps below put it exactly on the seam between the lane's tiles and the
// next column (x = -2.500) before a jump over a pit. Every tap for the jump
// in the pad's window has to carry it over, as it does for a runner a step
// either side of the seam.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "app/LevelRun.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "replay/ReplayRecorder.h"
#include "player/PlayerController.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

constexpr double kFrame = 1.0 / 60;

const char* nameOf(LevelRun::State s) {
  switch (s) {
    case LevelRun::State::Running: return "running";
    case LevelRun::State::Done: return "done";
    case LevelRun::State::Dead: return "dead";
    case LevelRun::State::Lost: return "off the level";
    case LevelRun::State::Stopped: return "stopped";
    case LevelRun::State::Timeout: return "out of time";
  }
  return "?";
}

// Plays level 121 tapping at the physics steps `taps` (a tap's step is the
// runner's steps when the game sees it), then lets the bot play on. Returns
// how the run ended; `x` is the runner's x after the sixth tap.
const char* play(const std::vector<std::uint32_t>& taps, float& x, std::string& seen) {
  LevelRun run(test::assetsDir(), 1, 121, false);
  std::size_t next = 0;
  while (run.state() == LevelRun::State::Running) {
    const ReplayRecorder& recorder = *ReplayRecorder::_instance;
    // This frame runs a physics step when the step's time is reached in it.
    const bool stepsNow = ReplayRecorder::stepPhase(run.engine()) + kFrame >= run.engine().time().fixedDeltaTime - 1e-6;
    const std::uint32_t step = recorder.steps() + (stepsNow ? 1 : 0);
    const bool scripted = next < taps.size() && step >= taps[next];
    bool tap = scripted;
    if (scripted) {
      run.bot().shouldTap(run.engine());  // the bot counts the block as tapped
      ++next;
    } else if (next == taps.size()) {
      tap = run.bot().shouldTap(run.engine());
    }
    run.frame(tap);
    if (scripted && recorder.steps() != step)
      seen += "tap meant for step " + std::to_string(step) + " seen at " + std::to_string(recorder.steps()) + "; ";
    if (scripted && next == 6 && PlayerController::_instance) x = PlayerController::_instance->object().position().x;
  }
  return nameOf(run.state());
}

TEST(OffLane, ATurnOntoTheSeamLeavesTheJumpOverThePitToBeMade) {
  base::log::setSink([](base::LogLevel, std::string_view) {});
  const std::vector<std::uint32_t> turns = {142, 168, 218, 239, 287, 307};
  float x = 0;
  std::string seen;
  play(turns, x, seen);
  if (std::fabs(std::fabs(x - std::round(x)) - 0.5f) > 1e-3f)
    GTEST_SKIP() << "level 121 no longer puts the runner on a seam with these taps (x " << x << " after the sixth)";
  for (const std::uint32_t jump : {346u, 350u, 355u, 360u}) {
    SCOPED_TRACE("jump tapped at step " + std::to_string(jump));
    std::vector<std::uint32_t> taps = turns;
    taps.push_back(jump);
    seen.clear();
    EXPECT_STREQ(play(taps, x, seen), "done") << seen;
    EXPECT_TRUE(seen.empty()) << seen;
  }
  base::log::setSink({});
}

}  // namespace
}  // namespace tapway
