#include "levels/LevelString.h"

#include "core/SceneContract.h"
#include "engine/physics/PhysicsWorld.h"
#include "levels/LevelLoader.h"

namespace tapway {

eng::Ref<LevelString> LevelString::_instance;

void LevelString::awake() {
  if (!_instance) _instance = this;
}

void LevelString::onTriggerEnter(eng::Collider2D& other) {
  if (other.object().tag() != names::kTagPlayer) return;
  // The loader is part of the game scene; without it this contact fails and
  // the engine reports it.
  LevelLoader::_instance->InitiateLevel(levelName + std::to_string(number));
}

void LevelString::describe(eng::TypeBuilder<LevelString>& b) {
  b.field("levelName", &LevelString::levelName);
  b.field("number", &LevelString::number);
}

}  // namespace tapway
