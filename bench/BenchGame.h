#pragma once
// The game scene as the benchmarks start it: every game type registered, an
// in-memory store with the help panel already seen (it would freeze the
// game), and "Game" loaded.
#include <filesystem>
#include <memory>

#include "app/GameTypes.h"
#include "core/Prefs.h"
#include "engine/Engine.h"
#include "engine/store/Store.h"

namespace bench {

inline std::unique_ptr<eng::Engine> gameScene() {
  eng::EngineOptions o;
  o.assets = std::filesystem::path(TAPWAY_SOURCE_DIR) / "assets";
  auto e = std::make_unique<eng::Engine>(o);
  tapway::registerGameTypes(e->types());
  e->store().setInt(tapway::keys::HelpPanel, 1);
  e->loadSceneNow("Game");
  return e;
}

}  // namespace bench
