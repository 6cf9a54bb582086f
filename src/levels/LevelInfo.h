#pragma once
// Marks a level piece with the world and the kind it belongs to. Level
// editing reads these; play does not.
#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "levels/GameEnum.h"

namespace tapway {

class LevelInfo : public eng::Component {
 public:
  GameEnum::WorldEnum World = GameEnum::WorldEnum::Level1;
  GameEnum::PrefabEnum Hello = GameEnum::PrefabEnum::Level1;

  static void describe(eng::TypeBuilder<LevelInfo>& b);
};

}  // namespace tapway
