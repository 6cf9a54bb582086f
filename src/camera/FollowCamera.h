#pragma once
// The game camera's chase of the runner, one move per physics step: toward
// the runner at a speed proportional to the distance, then a quarter of the
// way to that point plus a fixed offset. With reduced motion it holds the
// runner at the offset instead.
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/TypeRegistry.h"

namespace tapway {

class FollowCamera : public eng::Component {
 public:
  static eng::Ref<FollowCamera> _instance;

  // World units per second of the last step: planar distance x smoothing.
  float interpVelocity = 0;
  eng::Vec3 offset;
  // The followed point of the last step, before the offset.
  eng::Vec3 targetPos;
  // Speed per unit of distance; later levels raise it (colour schemes).
  float smoothing = 0;
  // Snaps the camera onto the followed point at the end of each step.
  bool isDead = false;
  bool isFollow = false;
  // The runner's transform, found by its tag.
  eng::ObjectRef target;

  // Layer 10 holds the decoration that is only drawn near the camera.
  static constexpr int kNearDecorLayer = 10;
  static constexpr float kNearDecorCullDistance = 15;

  void awake() override;
  void fixedUpdate() override;

  // Finds the runner (tag "Player") when no live target is held.
  void setup();

  static void describe(eng::TypeBuilder<FollowCamera>& b);
};

}  // namespace tapway
