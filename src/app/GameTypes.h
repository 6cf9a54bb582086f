#pragma once
// Registration of the game's component types under the names the scenes and
// templates use, one function per subsystem (tests register only the
// subsystems they need). registerGameTypes calls them all; the app calls it
// once at start-up. The game itself never registers anything: registration
// sits up here so that no game layer has to see the layers above it.
namespace eng {
class TypeRegistry;
}

namespace tapway {

void registerPlayerTypes(eng::TypeRegistry& registry);
void registerServicesTypes(eng::TypeRegistry& registry);
void registerCameraTypes(eng::TypeRegistry& registry);
void registerLevelsTypes(eng::TypeRegistry& registry);
void registerFlowTypes(eng::TypeRegistry& registry);
void registerCharactersTypes(eng::TypeRegistry& registry);

void registerGameTypes(eng::TypeRegistry& registry);

}  // namespace tapway
