// The scene's per-frame bookkeeping: a frame of a scene where most objects
// sleep (level pages, panels and content waiting to be shown, as in the game
// scene) and a handful run. Argument: the number of sleeping objects. What a
// frame costs should follow the running objects, not the sleeping ones.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/Engine.h"
#include "base/Log.h"

namespace {

struct Ticker : eng::Component {
  int ticks = 0;
  static void describe(eng::TypeBuilder<Ticker>&) {}
  void update() override { ++ticks; }
  void fixedUpdate() override { ++ticks; }
};

void BM_FrameWithSleepingObjects(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  eng::Engine e(eng::EngineOptions{});
  e.types().add<Ticker>("Ticker");
  eng::Scene& scene = e.scene();
  for (int i = 0; i < 8; ++i) scene.addComponent<Ticker>(*scene.createObject("awake"));
  for (int i = 0; i < state.range(0); ++i) {
    eng::Object* o = scene.createObject("asleep");
    o->setActive(false);
    scene.addComponent<Ticker>(*o);
  }
  for (auto _ : state) e.frame(1.0 / 60.0);
}
BENCHMARK(BM_FrameWithSleepingObjects)->Arg(0)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace
