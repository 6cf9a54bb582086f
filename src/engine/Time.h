#pragma once
// Game time. Game rules read only this, never the wall clock.
#include <cstdint>

namespace eng {

struct Time {
  // Seconds of the current frame, scaled by timeScale. Inside a physics step
  // it reads as the fixed step (as the game's physics rules expect).
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  // Length of one physics step in scaled seconds.
  float fixedDeltaTime = 0.02f;
  // 0 freezes physics steps and game-time waits; unscaled time runs on.
  float timeScale = 1;
  // A stall longer than this is cut to it so the physics cannot spiral:
  // at most 1/3 s of game time is simulated per frame.
  float maximumDeltaTime = 1.0f / 3.0f;
  double time = 0;          // scaled seconds since start
  double unscaledTime = 0;  // seconds since start
  std::uint64_t frameCount = 0;
  bool inFixedStep = false;
};

// The fixed-step plan for one frame: how many physics steps to take and what
// is carried to the next frame. Pure so that it can be tested with a fake
// clock.
struct StepPlan {
  int steps = 0;
  double leftover = 0;
};
// `carried` is last frame's leftover, `scaledFrame` this frame's clamped and
// scaled frame time, `fixedStep` the step length (all in seconds).
StepPlan planFixedSteps(double carried, double scaledFrame, double fixedStep);

// Clamps an unscaled frame time to [0, maximum] and scales it.
double scaledFrameTime(double unscaledFrame, double maximum, double timeScale);

}  // namespace eng
