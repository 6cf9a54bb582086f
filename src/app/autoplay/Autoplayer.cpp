#include "app/autoplay/Autoplayer.h"

#include <algorithm>
#include <cmath>

#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "player/PlayerController.h"

namespace tapway {

float runnerPace(const PlayerController& runner) {
  float speed = runner.SpeedUp;
  if (runner._rb) speed = std::max(speed, std::hypot(runner._rb->velocity().x, runner._rb->velocity().y));
  return speed;
}

bool Autoplayer::shouldTap(eng::Engine& engine) {
  PlayerController* runner = PlayerController::_instance.get();
  if (!runner || !runner->MoveMent) return false;
  eng::Object* block = runner->MoveMent->object();
  if (!block) return false;
  const int number = engine.layers().find(names::kLayerNumber);
  const int jump = engine.layers().find(names::kLayerJump);
  if (block->layer() != number && block->layer() != jump) return false;
  if (eng::ObjectRef(block) == lastTapped_) return false;
  // The hit record is last frame's. Before the tap is read the runner moves
  // at most one physics step (60 Hz frames, 50 Hz steps), so tap once the
  // block is within 2.5 steps: it is then still ahead when the tap lands,
  // and no more than 2.5 steps short of it.
  const float step = runnerPace(*runner) * engine.time().fixedDeltaTime;
  if (runner->MoveMent->distance > 2.5f * step) return false;
  lastTapped_ = block;
  return true;
}

void Autoplayer::beforeFrame(eng::Engine& engine) {
  if (enabled && shouldTap(engine)) engine.input().tap();
}

}  // namespace tapway
