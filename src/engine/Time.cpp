#include "engine/Time.h"

#include <algorithm>
#include <cmath>

namespace eng {

StepPlan planFixedSteps(double carried, double scaledFrame, double fixedStep) {
  StepPlan plan;
  if (fixedStep <= 0) return {0, carried};
  double acc = carried + std::max(0.0, scaledFrame);
  // A tiny tolerance keeps 60 Hz frames against a 0.02 s step from drifting
  // by one step through rounding (0.1 = 5 * 0.02 must give 5 steps).
  constexpr double kEpsilon = 1e-9;
  int n = static_cast<int>(std::floor((acc + kEpsilon) / fixedStep));
  if (n < 0) n = 0;
  plan.steps = n;
  plan.leftover = std::max(0.0, acc - n * fixedStep);
  return plan;
}

double scaledFrameTime(double unscaledFrame, double maximum, double timeScale) {
  double dt = std::clamp(unscaledFrame, 0.0, maximum);
  return dt * std::max(0.0, timeScale);
}

}  // namespace eng
