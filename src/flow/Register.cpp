#include "core/GameTypes.h"
#include "engine/TypeRegistry.h"
#include "flow/DevLevelBootstrap.h"
#include "flow/FullScreen.h"
#include "flow/MenuScripts.h"
#include "flow/ScrollSnapRect.h"

namespace tapway {

void registerFlowTypes(eng::TypeRegistry& registry) {
  registry.add<DevLevelBootstrap>("DevLevelBootstrap");
  registry.add<ScrollSnapRect>("ScrollSnapRect");
  registry.add<MenuScripts>("MenuScripts");
  registry.add<FullScreen>("FullScreen");
}

}  // namespace tapway
