/*
 * Adds the demo components to the given type registry, each under its own class name as text.
 */
#include "app/demo/DemoTypes.h"

#include "app/demo/DemoGate.h"
#include "app/demo/DemoLineProbe.h"
#include "app/demo/DemoMover.h"

namespace tapway::demo {

void registerDemoTypes(eng::TypeRegistry& types) {
  types.add<DemoMover>("DemoMover");
  types.add<DemoLineProbe>("DemoLineProbe");
  types.add<DemoGate>("DemoGate");
}

}  // namespace tapway::demo
