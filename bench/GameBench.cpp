// Whole-game costs: one frame of the game scene with two levels loaded, and
// autoplaying level 1 headless (how much faster than real time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>

#include "BenchGame.h"
#include "app/GameTypes.h"
#include "app/autoplay/Autoplayer.h"
#include "core/Prefs.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/store/Store.h"
#include "levels/LevelLoader.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"

namespace {

constexpr double kFrame = 1.0 / 60.0;

std::unique_ptr<eng::Engine> gameEngine() { return bench::gameScene(); }

// Level 1 from the map, as a player starts it (the help panel already
// dismissed); the runner stands on its start block 0.1 s later.
void startLevel1(eng::Engine& e) {
  e.frame(kFrame);
  tapway::LevelManager::_instance->Selectlevel(1);
  for (int i = 0; i < 10 && !tapway::PlayerController::_instance; ++i) e.frame(kFrame);
}

// Starts the game and builds level 2 beside level 1 at once, as passing the
// level-string trigger would.
std::unique_ptr<eng::Engine> twoLevels() {
  auto e = gameEngine();
  startLevel1(*e);
  tapway::LevelLoader::_instance->InitiateLevel("Level2");
  return e;
}

void BM_GameFrameTwoLevels(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  auto e = twoLevels();
  tapway::Autoplayer bot;
  for (auto _ : state) {
    if (!tapway::PlayerController::_instance) {
      state.PauseTiming();
      e.reset();  // live instances register only when empty: old game first
      e = twoLevels();
      bot.reset();
      state.ResumeTiming();
    }
    if (bot.shouldTap(*e)) e->input().tap();
    e->frame(kFrame);
  }
  state.counters["objects"] = static_cast<double>(e->scene().objectCount());
}
BENCHMARK(BM_GameFrameTwoLevels)->Unit(benchmark::kMicrosecond);

void BM_AutoplayLevel1(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  double gameSeconds = 0, wallSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    auto e = gameEngine();
    startLevel1(*e);
    tapway::Autoplayer bot;
    // Until level 1 is finished: "ValuePlayLevel" moves on to 1.
    while (e->store().getInt(tapway::keys::ValuePlayLevel) < 1 && e->time().frameCount < 60 * 300) {
      if (bot.shouldTap(*e)) e->input().tap();
      e->frame(kFrame);
    }
    gameSeconds += e->time().time;
    wallSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["game_s"] = gameSeconds / static_cast<double>(state.iterations());
  state.counters["x_realtime"] = wallSeconds > 0 ? gameSeconds / wallSeconds : 0;
}
BENCHMARK(BM_AutoplayLevel1)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// Reading and building a scene file: the game scene's JSON parsed, checked
// and built. Argument 1: its assets (sprites, sounds, animations) are read
// again too, as at a first launch; 0: they come from the cache.
void BM_LoadGameScene(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  auto e = gameEngine();
  const bool cold = state.range(0) != 0;
  for (auto _ : state) {
    if (cold) e->resources().clearCache();
    e->loadSceneNow("Game");
  }
  state.counters["objects"] = static_cast<double>(e->scene().objectCount());
}
BENCHMARK(BM_LoadGameScene)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The game scene loaded as a window loads it, a share at a time from the
// title: what matters there is the longest share (a frame's load work can
// only end between shares), reported in microseconds with the number of
// shares. Argument as above.
void BM_LoadGameSceneInShares(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  auto e = gameEngine();
  const bool cold = state.range(0) != 0;
  double longest = 0, shares = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (cold) e->resources().clearCache();
    e->loadSceneNow("Menu");
    e->setSceneLoadBudget(1e-9);  // one share per frame
    e->frame(1.0 / 60.0);
    e->prepareScene("Game");
    state.ResumeTiming();
    shares = 0;
    while (!e->sceneLoadBuilt()) {
      const auto start = std::chrono::steady_clock::now();
      e->frame(1.0 / 60.0);
      longest = std::max(longest, std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count());
      ++shares;
    }
    state.PauseTiming();
    e->setSceneLoadBudget(0);
    e->loadSceneNow("Game");  // takes the prepared one over
    state.ResumeTiming();
  }
  state.counters["longest_share_us"] = longest;
  state.counters["shares"] = shares;
}
BENCHMARK(BM_LoadGameSceneInShares)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The title scene read and built the same way: the yardstick for how long
// pressing Play may take (argument as above).
void BM_LoadTitleScene(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  auto e = gameEngine();
  const bool cold = state.range(0) != 0;
  for (auto _ : state) {
    if (cold) e->resources().clearCache();
    e->loadSceneNow("Menu");
  }
  state.counters["objects"] = static_cast<double>(e->scene().objectCount());
}
BENCHMARK(BM_LoadTitleScene)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
