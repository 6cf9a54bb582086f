/*
 * Hands one registry to each subsystem's registration function in turn, player types first.
 */
#include "core/GameTypes.h"

namespace tapway {

void registerGameTypes(eng::TypeRegistry& registry) {
  registerPlayerTypes(registry);
  registerServicesTypes(registry);
  registerCameraTypes(registry);
  registerLevelsTypes(registry);
  registerFlowTypes(registry);
}

}  // namespace tapway
