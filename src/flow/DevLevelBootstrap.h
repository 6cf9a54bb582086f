#pragma once
// TEMPORARY DEVELOPMENT AID - remove once the level manager and the attempt
// lifecycle exist (they start levels from the level map and spawn runners).
//
// Until then this component makes the game scene playable on its own: when
// the scene starts it builds level "ValuePlayLevel" + 1 (level 1 when that
// level has no data), spawns runner 0 half a unit below the centre of the
// level's start block ("LevelUp") and switches the follow camera on. Once the
// runner is gone (death or stop marker), a tap or R reloads the scene.
#include "engine/Component.h"
#include "engine/Task.h"
#include "engine/TypeRegistry.h"

namespace tapway {

class DevLevelBootstrap : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<DevLevelBootstrap>& b);

  void start() override;
  void update() override;

  bool spawned() const { return spawned_; }

 private:
  eng::Task buildAndSpawn();
  bool spawned_ = false;
};

}  // namespace tapway
