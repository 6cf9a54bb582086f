/*
 * Keeps a list of handles to animators and steps the active ones by scaled or unscaled frame time.
 * The list may change while it is being walked, because a step can run animation events that add
 * or remove animators. So add() only appends, remove() only empties the slot during a pass, and
 * advance() sweeps out empty slots once the pass is over.
 */
#include "engine/anim/AnimationSystem.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/anim/Animator.h"

namespace eng {

AnimationSystem::AnimationSystem(Engine& engine) : time_(engine.time()) {}
AnimationSystem::~AnimationSystem() = default;

void AnimationSystem::advance(float dt) {
  advancing_ = true;
  // Animators created by an event join from the next frame; those removed
  // meanwhile leave an empty slot, swept below.
  const float unscaled = time_.unscaledDeltaTime;
  // Slots are read by index up to this count, since an add() during the pass may reallocate the
  // vector and invalidate iterators.
  const std::size_t count = animators_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Animator* a = animators_[i].get();
    if (!a || !a->isActive()) continue;
    const float step = a->updateMode() == AnimatorUpdateMode::UnscaledTime ? unscaled : dt;
    Scene::guarded("animation", a, [&] { a->advance(step); });
  }
  advancing_ = false;
  animators_.erase(std::remove_if(animators_.begin(), animators_.end(), [](const Ref<Animator>& r) { return !r; }),
                   animators_.end());
}

void AnimationSystem::add(Animator& animator) {
  for (const auto& r : animators_)
    if (r.get() == &animator) return;
  animators_.push_back(Ref<Animator>(&animator));
}

void AnimationSystem::remove(Animator& animator) {
  for (auto& r : animators_)
    if (r.get() == &animator) r = Ref<Animator>();
  // Erasing during a pass would move later animators down a slot, and the loop would skip one.
  if (!advancing_)
    animators_.erase(std::remove_if(animators_.begin(), animators_.end(), [](const Ref<Animator>& r) { return !r; }),
                     animators_.end());
}

std::size_t AnimationSystem::animatorCount() const {
  return static_cast<std::size_t>(
      std::count_if(animators_.begin(), animators_.end(), [](const Ref<Animator>& r) { return bool(r); }));
}

void installAnimation(Engine& engine) {
  engine.types().add<Animator>("Animator");
  engine.resources().setLoader<AnimatorController>(
      [](Resources& res, const std::string& path) { return loadAnimatorController(res, path); });
}

}  // namespace eng
