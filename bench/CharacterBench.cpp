// Spawning a runner from a character template, as a restart does: the
// attempt's spawn path (fixed play with one picked character, and random
// play drawing among the picks), clone and creation hooks included. Target:
// under 200 microseconds.
#include <benchmark/benchmark.h>

#include "BenchGame.h"
#include "core/Prefs.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/store/Store.h"
#include "flow/UIManager.h"
#include "player/PlayerController.h"

namespace {

void BM_SpawnRunnerFromCharacterTemplate(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  const bool random = state.range(0) != 0;
  auto e = bench::gameScene();
  eng::Store& store = e->store();
  store.setInt(tapway::keys::ValuePlayLevel, 4);
  store.setInt(tapway::keys::Check, random ? 3 : 1);
  store.setInt(tapway::keys::Choosed(7), 1);
  store.setInt(tapway::keys::RandomNumber, 12);
  e->frame(1.0 / 60);
  tapway::UIManager& ui = *tapway::UIManager::_instance;
  ui.pos = {0, -40, 0};
  double spawned = 0;
  for (auto _ : state) {
    ui.RandomOrNoRandom();
    state.PauseTiming();
    // The spawned runner goes again before the next spawn.
    for (eng::Object* o : e->scene().findAllWithTag("Player")) {
      e->scene().destroy(o);
      ++spawned;
    }
    e->frame(1.0 / 60);
    state.ResumeTiming();
  }
  // 1 when every spawn made one runner.
  state.counters["runners"] = benchmark::Counter(spawned, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_SpawnRunnerFromCharacterTemplate)->Arg(0)->Arg(1)->ArgName("random")->Unit(benchmark::kMicrosecond);

}  // namespace
