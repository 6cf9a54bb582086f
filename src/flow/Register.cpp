#include "core/GameTypes.h"
#include "engine/TypeRegistry.h"
#include "flow/DevLevelBootstrap.h"

namespace tapway {

void registerFlowTypes(eng::TypeRegistry& registry) { registry.add<DevLevelBootstrap>("DevLevelBootstrap"); }

}  // namespace tapway
