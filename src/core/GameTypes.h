#pragma once
// Registration of the game's component types, one function per subsystem.
// registerGameTypes calls them all; the app calls it once at start-up.
namespace eng {
class TypeRegistry;
}

namespace tapway {

void registerPlayerTypes(eng::TypeRegistry& registry);
void registerServicesTypes(eng::TypeRegistry& registry);
void registerCameraTypes(eng::TypeRegistry& registry);
void registerLevelsTypes(eng::TypeRegistry& registry);
void registerFlowTypes(eng::TypeRegistry& registry);

void registerGameTypes(eng::TypeRegistry& registry);

}  // namespace tapway
