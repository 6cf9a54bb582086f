// Cost of building a level's content from its level data text: read the
// text, decode it and clone 1,000 small pieces (a sprite and a box collider
// each) into the scene. This runs inside one frame when the runner passes a
// level-string trigger, so it has to stay well under a frame (target: 2 ms).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/GameTypes.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "levels/LevelData.h"
#include "levels/LevelLoader.h"

namespace {
namespace fs = std::filesystem;

constexpr int kPieces = 1000;
constexpr int kKinds = 10;

struct TempAssets {
  TempAssets() {
    std::string pattern = (fs::temp_directory_path() / "tapway-levelbench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
    write("Sprites/Block.json", R"({"shapes": [{"polygon": [[-0.5, -0.5], [0.5, -0.5], [0.5, 0.5], [-0.5, 0.5]],
                                                "color": "#4fc3f7"}]})");
    for (int k = 1; k <= kKinds; ++k)
      write("Prefabs/Level" + std::to_string(k) + ".json",
            R"({"name": "Level)" + std::to_string(k) + R"(", "layer": 11, "components": [
                 {"type": "SpriteRenderer", "sprite": "Sprites/Block"},
                 {"type": "BoxCollider2D", "size": [1, 1]}]})");
    // A path of blocks 1,000 long, kinds taken in turn, as a level tool
    // would write it.
    tapway::LevelData data;
    data.Name = "Big";
    for (int i = 0; i < kPieces; ++i)
      data.ObjectsToSpawn.emplace_back(static_cast<tapway::GameEnum::PrefabEnum>(i % kKinds),
                                       eng::Vec3{static_cast<float>(i % 7), static_cast<float>(i), 0});
    write("Levels/Level1/Big.json", data.toJson());
  }
  ~TempAssets() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  void write(const std::string& relative, const std::string& text) const {
    fs::create_directories((path / relative).parent_path());
    std::ofstream(path / relative, std::ios::binary) << text;
  }
  fs::path path;
};

std::unique_ptr<eng::Engine> makeEngine(const TempAssets& assets) {
  eng::EngineOptions o;
  o.assets = assets.path;
  auto e = std::make_unique<eng::Engine>(o);
  tapway::registerLevelsTypes(e->types());
  return e;
}

tapway::LevelLoader& freshScene(eng::Engine& e) {
  e.newEmptyScene();
  return *e.scene().addComponent<tapway::LevelLoader>(*e.scene().createObject("LevelLoader"));
}

enum class Measure { Build, BuildCold, BuildAndStep };

void run(benchmark::State& state, Measure measure) {
  TempAssets assets;
  auto e = makeEngine(assets);
  tapway::LevelLoader* loader = &freshScene(*e);
  loader->InitiateLevel("Big");  // warms the system's file cache
  if (e->scene().objectCount() != kPieces + 1) state.SkipWithError("the level did not build");
  for (auto _ : state) {
    state.PauseTiming();
    // One frame between building and clearing, as in play: Box2D's
    // buffer of new proxies is flushed, so clearing the scene stays cheap.
    e->frame(0.02);
    loader = &freshScene(*e);
    if (measure == Measure::BuildCold) e->resources().clearCache();
    state.ResumeTiming();
    loader->InitiateLevel("Big");
    // The frame after the trigger: the physics step pairs up the new
    // colliders for the first time.
    if (measure == Measure::BuildAndStep) e->frame(0.02);
    benchmark::DoNotOptimize(e->scene().objectCount());
  }
  state.counters["pieces"] = kPieces;
}

// Templates already loaded by an earlier level, as during play.
void BM_BuildLevel1000(benchmark::State& state) { run(state, Measure::Build); }
BENCHMARK(BM_BuildLevel1000)->Unit(benchmark::kMillisecond);

// First level of a run: the templates and their sprite are read as well.
void BM_BuildLevel1000ColdTemplates(benchmark::State& state) { run(state, Measure::BuildCold); }
BENCHMARK(BM_BuildLevel1000ColdTemplates)->Unit(benchmark::kMillisecond);

// The build plus the one-frame physics step that follows it.
void BM_BuildLevel1000AndNextFrame(benchmark::State& state) { run(state, Measure::BuildAndStep); }
BENCHMARK(BM_BuildLevel1000AndNextFrame)->Unit(benchmark::kMillisecond);

}  // namespace
