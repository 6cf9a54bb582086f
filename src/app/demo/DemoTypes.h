#pragma once
// The components of the engine demo scene (assets/Scenes/Demo.json).
#include "engine/TypeRegistry.h"

namespace tapway::demo {
void registerDemoTypes(eng::TypeRegistry& types);
}
