/*
 * Registers the level component types with the engine's type registry through one function, each
 * under a string equal to its class name.
 */
#include "core/GameTypes.h"
#include "levels/GameManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LevelLoader.h"
#include "levels/LevelString.h"

namespace tapway {

void registerLevelsTypes(eng::TypeRegistry& registry) {
  registry.add<GameManager>("GameManager");
  registry.add<LevelInfo>("LevelInfo");
  registry.add<LevelManager>("LevelManager");
  registry.add<LevelLoader>("LevelLoader");
  registry.add<LevelString>("LevelString");
}

}  // namespace tapway
