#include "camera/FollowCamera.h"

#include <array>

#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"

namespace tapway {

eng::Ref<FollowCamera> FollowCamera::_instance;

void FollowCamera::awake() {
  if (!_instance) _instance = this;
  isFollow = false;
  auto* camera = getComponent<eng::Camera>();
  if (!camera) throw eng::MissingReference("FollowCamera on " + object().path() + ": no Camera on the same object");
  // 0 leaves a layer at the camera's far plane.
  std::array<float, eng::kLayerCount> distances{};
  distances[kNearDecorLayer] = kNearDecorCullDistance;
  camera->setLayerCullDistances(distances);
}

void FollowCamera::fixedUpdate() {
  if (!isFollow) return;
  eng::Object* followed = target.get();
  if (!followed) return;
  // Read inside the physics step, this is the fixed step.
  const float dt = engine().time().deltaTime;
  const eng::Vec3 p = object().position();
  const eng::Vec3 t = followed->position();
  // The chase is planar: the followed point keeps the runner's depth out.
  const eng::Vec3 q{p.x, p.y, t.z};
  const eng::Vec3 d = t - q;
  interpVelocity = d.length() * smoothing;
  targetPos = p + d.normalized() * interpVelocity * dt;
  object().setPosition(eng::Lerp(object().position(), targetPos + offset, 0.25f));
  if (isDead) object().setPosition(targetPos + offset);
  // Reduced motion: no chase to ease in and out of, the view moves with the
  // runner (the rules read the runner, never the camera).
  if (readReduceMotion(engine().store())) object().setPosition(eng::Vec3{t.x, t.y, p.z} + offset);
}

void FollowCamera::setup() {
  if (target) return;
  // With no runner in the scene the camera keeps no target and stays still.
  target = engine().scene().findWithTag(names::kTagPlayer);
}

void FollowCamera::describe(eng::TypeBuilder<FollowCamera>& b) {
  b.field("interpVelocity", &FollowCamera::interpVelocity);
  b.field("offset", &FollowCamera::offset);
  b.field("targetPos", &FollowCamera::targetPos);
  b.field("smoothing", &FollowCamera::smoothing);
  b.field("isDead", &FollowCamera::isDead);
  b.field("isFollow", &FollowCamera::isFollow);
  b.field("target", &FollowCamera::target);
  b.op("setup", &FollowCamera::setup);
}

}  // namespace tapway
