// Bringing a stored level number into the game's levels, as the map, the
// menus and each spawn do when the store holds one past the last level: the
// game's own 145 levels.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "base/Log.h"
#include "engine/Engine.h"
#include "levels/LevelRange.h"

namespace {

void BM_LevelRangeClampPastTheLast(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  eng::EngineOptions o;
  o.assets = std::filesystem::path(TAPWAY_SOURCE_DIR) / "assets";
  eng::Engine e(o);
  int n = 0;
  for (auto _ : state) {
    n = tapway::LevelRange::clampNumber(e, 1000);
    benchmark::DoNotOptimize(n);
  }
  state.counters["last"] = n;
}
BENCHMARK(BM_LevelRangeClampPastTheLast);

}  // namespace
