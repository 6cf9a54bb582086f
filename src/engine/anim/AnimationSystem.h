#pragma once
// Runs every animator once per frame, in the animation phase (after the frame
// updates; see the frame order in Engine.h). Animators join in awake and
// leave in onDestroy; inactive ones keep their place and wait.
#include <cstddef>
#include <vector>

#include "engine/Handle.h"

namespace eng {

class Engine;
class Animator;
struct Time;

class AnimationSystem {
 public:
  explicit AnimationSystem(Engine& engine);
  ~AnimationSystem();
  AnimationSystem(const AnimationSystem&) = delete;
  AnimationSystem& operator=(const AnimationSystem&) = delete;

  // Advances the active animators in the order they joined, by the scaled
  // `dt`, or by the frame's unscaled time for those in UnscaledTime mode.
  // Only frame times count (no clock), so a replay with the same frame
  // times animates the same.
  void advance(float dt);

  void add(Animator& animator);
  void remove(Animator& animator);
  std::size_t animatorCount() const;

 private:
  const Time& time_;
  std::vector<Ref<Animator>> animators_;
  bool advancing_ = false;
};

// Registers the "Animator" component and the AnimatorController loader.
void installAnimation(Engine& engine);

}  // namespace eng
