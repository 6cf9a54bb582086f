// The flow's costs: showing the level map (every entry of the 145 marked
// from the store) and a frame of the game while the game-over panel
// animates over the level.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>

#include "BenchGame.h"
#include "core/Prefs.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/store/Store.h"
#include "flow/UIManager.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

std::unique_ptr<eng::Engine> game() {
  base::log::setLevel(base::LogLevel::Error);
  auto e = bench::gameScene();
  e->frame(kFrame);
  return e;
}

// Back from play to the map with 140 levels reached, every other one
// cleared of its diamonds: the marks of every entry are set each time.
void BM_LoadMapLevel(benchmark::State& state) {
  auto e = game();
  eng::Store& store = e->store();
  store.setInt(tapway::keys::ValueMaxLevel, 140);
  for (int n = 1; n <= 140; n += 2) store.setString(tapway::keys::ItemsLevel(n), "True");
  tapway::LevelManager& lm = *tapway::LevelManager::_instance;
  for (auto _ : state) lm.LoadMapLevel();
  state.counters["entries"] = static_cast<double>(lm.Level.size());
}
BENCHMARK(BM_LoadMapLevel)->Unit(benchmark::kMicrosecond);

// Level 1 is played until the runner dies at its first saw; then every
// frame has the panel's pop-in animation running (it is started again each
// time it ends, outside the timing).
void BM_GameOverPanelFrame(benchmark::State& state) {
  auto e = game();
  tapway::LevelManager::_instance->Selectlevel(1);
  for (int f = 0; f < 60 * 30 && (f < 12 || tapway::PlayerController::_instance); ++f) e->frame(kFrame);
  for (int f = 0; f < 30; ++f) e->frame(kFrame);
  eng::Object& panel = *tapway::UIManager::_instance->GameOverShownPanel.get();
  int shown = 0;
  for (auto _ : state) {
    if (++shown == 13) {  // the pop lasts 0.22 s
      state.PauseTiming();
      panel.setActive(false);
      panel.setActive(true);
      shown = 0;
      state.ResumeTiming();
    }
    e->frame(kFrame);
  }
  state.counters["panel"] = panel.activeInHierarchy() ? 1 : 0;
}
BENCHMARK(BM_GameOverPanelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
