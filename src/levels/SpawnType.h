#pragma once
// One level piece to place: which template, and where in the world.
#include "engine/Math.h"
#include "levels/GameEnum.h"

namespace tapway {

struct SpawnType {
  GameEnum::PrefabEnum PrefabType = GameEnum::PrefabEnum::Level1;
  float PosX = 0;
  float PosY = 0;
  float PosZ = 0;

  SpawnType() = default;
  SpawnType(GameEnum::PrefabEnum prefabType, eng::Vec3 position);

  eng::Vec3 GetVector3() const;

  bool operator==(const SpawnType&) const = default;
};

}  // namespace tapway
