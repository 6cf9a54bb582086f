// What the ghost adds to a frame. The game scene runs level 1 with its
// runner held on the start block (so the frames stay alike for as long as
// the benchmark runs), with and without a ghost racing a long best run:
// the difference of the two is the ghost's cost a frame. The frame is
// drawn three ways: not at all (the game's own work), into a window as the
// game draws one (each sprite a textured quad from the atlas; needs a
// display, e.g. under xvfb-run, and is skipped without one), and into the
// headless image, which draws every sprite's shapes exactly (the runner's
// are many, so the ghost costs there what a second runner would). The
// ghost's own per-frame work (placing it and finding the gap) is measured
// alone too.
//
//   xvfb-run -a -s "-screen 0 720x1280x24" build/default/tapway_bench --benchmark_filter=Ghost
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <memory>

#include "BenchGame.h"
#include "base/Log.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/render/Renderer.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"
#include "replay/GhostRunner.h"
#include "replay/ReplayFile.h"
#include "replay/ReplayRecorder.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

// An hour of running up from the spawn: more steps than a benchmark runs.
tapway::Replay longBestRun(eng::Vec3 spawn) {
  tapway::Replay r;
  r.character = "Prefabs/Character/0";
  r.steps = tapway::Replay::kMaxPoses - 1;
  r.path.reserve(tapway::Replay::kMaxPoses);
  for (std::uint32_t s = 0; s < tapway::Replay::kMaxPoses; ++s)
    r.path.push_back({spawn.x, spawn.y + 0.044f * static_cast<float>(s), 0, 1, 1});
  return r;
}

std::unique_ptr<eng::Engine> standingOnLevel1() {
  auto e = bench::gameScene();
  e->frame(kFrame);
  tapway::LevelManager::_instance->Selectlevel(1);
  for (int i = 0; i < 10 && !tapway::PlayerController::_instance; ++i) e->frame(kFrame);
  e->frame(kFrame);
  return e;
}

// A window of the logical size, drawn without waiting for the display's
// refresh (the benchmark counts the drawing, not the wait).
struct BenchWindow {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  bool open() {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
    window = SDL_CreateWindow("ghost bench", 0, 0, 720, 1280, SDL_WINDOW_HIDDEN);
    if (window) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    return renderer != nullptr;
  }
  ~BenchWindow() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (SDL_WasInit(SDL_INIT_VIDEO)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }
};

enum Drawn { kNotDrawn = 0, kWindow = 1, kHeadlessImage = 2 };

void BM_GhostRaceFrame(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  const bool ghost = state.range(0) != 0;
  const auto drawn = static_cast<Drawn>(state.range(1));
  BenchWindow window;
  if (drawn == kWindow && !window.open()) {
    state.SkipWithError("no display for a window (run under xvfb-run)");
    return;
  }
  auto e = standingOnLevel1();
  if (drawn == kWindow) e->renderer().attachWindow(window.window, window.renderer);
  e->setRenderEveryFrame(drawn != kNotDrawn);
  tapway::PlayerController* live = tapway::PlayerController::_instance.get();
  if (!live) {
    state.SkipWithError("no runner on level 1");
    return;
  }
  tapway::GhostRunner& racer = *tapway::GhostRunner::_instance;
  if (ghost) racer.race(longBestRun(live->object().position()));
  for (auto _ : state) {
    live->SpeedUp = 0;
    e->frame(kFrame);
  }
  const eng::Object* shown = racer.ghost();
  if (ghost && !(shown && shown->activeInHierarchy())) state.SkipWithError("no ghost drawn at the end");
  if (drawn == kWindow) e->renderer().detachWindow();
}
BENCHMARK(BM_GhostRaceFrame)
    ->ArgsProduct({{0, 1}, {kNotDrawn, kWindow, kHeadlessImage}})
    ->ArgNames({"ghost", "drawn"})
    ->Unit(benchmark::kMicrosecond);

void BM_GhostFollow(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  auto e = standingOnLevel1();
  tapway::GhostRunner& racer = *tapway::GhostRunner::_instance;
  const eng::Vec3 spawn = tapway::PlayerController::_instance->object().position();
  racer.race(longBestRun(spawn));
  std::uint32_t step = 0;
  for (auto _ : state) {
    // The live runner a little behind the ghost, moving on with it.
    racer.follow(step, spawn.x, spawn.y + 0.044f * static_cast<float>(step > 10 ? step - 10 : 0));
    step = (step + 1) % (tapway::Replay::kMaxPoses - 1);
  }
  benchmark::DoNotOptimize(racer.gapSteps());
}
BENCHMARK(BM_GhostFollow)->Unit(benchmark::kNanosecond);

}  // namespace
