/*
 * Stores a piece's world position as three plain floats and hands it back as a vector.
 */
#include "levels/SpawnType.h"

namespace tapway {

SpawnType::SpawnType(GameEnum::PrefabEnum prefabType, eng::Vec3 position)
    : PrefabType(prefabType), PosX(position.x), PosY(position.y), PosZ(position.z) {}

eng::Vec3 SpawnType::GetVector3() const { return {PosX, PosY, PosZ}; }

}  // namespace tapway
