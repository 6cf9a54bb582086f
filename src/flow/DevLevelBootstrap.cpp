#include "flow/DevLevelBootstrap.h"

#include "camera/FollowCamera.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Store.h"
#include "levels/LevelLoader.h"
#include "player/PlayerController.h"

namespace tapway {

void DevLevelBootstrap::describe(eng::TypeBuilder<DevLevelBootstrap>&) {}

void DevLevelBootstrap::start() { startTask(buildAndSpawn()); }

eng::Task DevLevelBootstrap::buildAndSpawn() {
  auto& store = engine().store();
  auto& scene = engine().scene();
  const int index = store.getInt(keys::ValuePlayLevel, 0);
  LevelLoader& loader = *LevelLoader::_instance;
  loader.InitiateLevel("Level" + std::to_string(index + 1));
  if (!scene.findWithTag(names::kTagLevelUp) && index != 0) {
    // Past the last level there is no data yet: play level 1 again.
    eng::log::warning("no level " + std::to_string(index + 1) + " yet; building level 1");
    store.setInt(keys::ValuePlayLevel, 0);
    loader.InitiateLevel("Level1");
  }
  // The level's colliders are valid as soon as it is cloned, but the spawn
  // waits one frame as the real level start does (its content is built by one
  // task and searched by the next).
  co_await eng::NextFrame{};
  eng::Object* startBlock = scene.findWithTag(names::kTagLevelUp);
  if (!startBlock) {
    eng::log::error("no start block tagged \"LevelUp\" in the level");
    co_return;
  }
  eng::Vec3 centre = startBlock->position();
  if (auto* col = startBlock->getComponent<eng::Collider2D>()) centre = col->bounds().center;
  const eng::Vec3 spawn = centre - eng::Vec3{0, 0.5f, 0};
  auto def = engine().resources().get<eng::ObjectDef>(names::characterTemplate(0));
  // Runners carry their template's name, without the clone suffix.
  eng::Object* runner = scene.instantiate(*def, spawn, eng::Quat::identity(), nullptr, /*cloneSuffix=*/false);
  (void)runner;
  if (FollowCamera* follow = FollowCamera::_instance.get()) {
    follow->isFollow = true;
    eng::Object& cam = follow->object();
    cam.setPosition({spawn.x + follow->offset.x, spawn.y + follow->offset.y, cam.position().z});
  }
  spawned_ = true;
}

void DevLevelBootstrap::update() {
  if (!spawned_ || PlayerController::_instance) return;
  auto& input = engine().input();
  if (input.tapped() || input.keyPressed("R")) engine().loadScene(engine().scene().name());
}

}  // namespace tapway
