#include "core/GameTypes.h"
#include "levels/LevelInfo.h"
#include "levels/LevelLoader.h"
#include "levels/LevelString.h"

namespace tapway {

void registerLevelsTypes(eng::TypeRegistry& registry) {
  registry.add<LevelInfo>("LevelInfo");
  registry.add<LevelLoader>("LevelLoader");
  registry.add<LevelString>("LevelString");
}

}  // namespace tapway
