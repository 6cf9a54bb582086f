// Template and scene files from arbitrary bytes. The loader's contract: a
// file is either refused with a DataError or gives a definition whose clone
// cannot fail on its data. Anything else escaping (another exception, a
// crash, a sanitizer report, a stack overflow) is a fault. So is the quick
// JSON reader giving a value that differs from the general reader's.
#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <memory>
#include <string>

#include "app/GameTypes.h"
#include "app/demo/DemoTypes.h"
#include "engine/DataLoader.h"
#include "engine/Engine.h"
#include "engine/Handle.h"
#include "engine/JsonText.h"
#include "base/Log.h"
#include "engine/Scene.h"

namespace {

eng::Engine& engine() {
  static std::unique_ptr<eng::Engine> e = [] {
    base::log::setSink([](base::LogLevel, std::string_view) {});
    eng::EngineOptions o;
    o.assets = std::string(TAPWAY_SOURCE_DIR) + "/assets";
    auto made = std::make_unique<eng::Engine>(o);
    tapway::registerGameTypes(made->types());
    tapway::demo::registerDemoTypes(made->types());
    made->newEmptyScene();
    return made;
  }();
  return *e;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  eng::Engine& e = engine();
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (auto quick = eng::parsePlainJson(text)) {
    // The quick reader only takes what the general one reads the same.
    if (quick->dump() != eng::Json::parse(text).dump()) std::abort();
  }
  eng::DataLoader loader(e);
  try {
    auto def = loader.parseTemplate(text, "Prefabs/Fuzz");
    // Cloning a checked definition must not fail on its data; what a game
    // component does when it wakes may still need scene objects that an
    // empty scene lacks, which is the component's own documented failure.
    try {
      e.scene().instantiate(*def, eng::Vec3{}, eng::Quat::identity());
    } catch (const eng::MissingReference&) {
    }
  } catch (const eng::DataError&) {
  }
  try {
    loader.parseScene(text, "Scenes/Fuzz");
  } catch (const eng::DataError&) {
  }
  e.newEmptyScene();
  return 0;
}
