/*
 * Adds the runner and the score counters to the engine's type registry under their class names.
 */
#include "core/GameTypes.h"
#include "engine/TypeRegistry.h"
#include "player/PlayerController.h"
#include "player/ScoreManager.h"

namespace tapway {

void registerPlayerTypes(eng::TypeRegistry& registry) {
  registry.add<PlayerController>("PlayerController");
  registry.add<ScoreManager>("ScoreManager");
}

}  // namespace tapway
