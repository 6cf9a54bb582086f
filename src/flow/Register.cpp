/*
 * Adds the flow components listed below to the given type registry, each under a name spelled like
 * its class. The name is a separate string, so renaming a class does not change it.
 */
#include "core/GameTypes.h"
#include "engine/TypeRegistry.h"
#include "flow/DestroyFlag.h"
#include "flow/FullScreen.h"
#include "flow/MenuScripts.h"
#include "flow/SceneRedirect.h"
#include "flow/ScrollSnapRect.h"
#include "flow/TitleScreen.h"
#include "flow/UIManager.h"

namespace tapway {

void registerFlowTypes(eng::TypeRegistry& registry) {
  registry.add<UIManager>("UIManager");
  registry.add<DestroyFlag>("DestroyFlag");
  registry.add<ScrollSnapRect>("ScrollSnapRect");
  registry.add<MenuScripts>("MenuScripts");
  registry.add<FullScreen>("FullScreen");
  registry.add<SceneRedirect>("SceneRedirect");
  registry.add<TitleScreen>("TitleScreen");
}

}  // namespace tapway
