// Cost of the store operations the game runs during play: a save (one
// transaction with an fsync; runs at level end and on focus loss) and the
// in-memory reads the level map does for every level button.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/Prefs.h"
#include "core/Statistics.h"
#include "core/VectorCodec.h"
#include "engine/store/Store.h"

namespace {
namespace fs = std::filesystem;

struct TempStoreFolder {
  TempStoreFolder() {
    std::string pattern = (fs::temp_directory_path() / "tapway-bench-XXXXXX").string();
    if (mkdtemp(pattern.data())) path = pattern;
  }
  ~TempStoreFolder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  fs::path path;
};

void BM_SaveOneChangedKey(benchmark::State& state) {
  TempStoreFolder tmp;
  eng::Store store(tmp.path / "tapway");
  for (int i = 1; i <= 250; ++i) store.setInt(tapway::keys::ItemsCountLevel(i), i);
  store.save();
  std::int32_t v = 0;
  for (auto _ : state) {
    store.setInt(tapway::keys::DiamondTotal, ++v);
    benchmark::DoNotOptimize(store.save());
  }
}
BENCHMARK(BM_SaveOneChangedKey)->Unit(benchmark::kMicrosecond);

// The save of a finish: the level index, the level's record and the bank,
// on a store holding a long player's progress; with range(0) = 1 the
// statistics of the finish too (a level whose record is full of death
// positions), updated and written in the same save. The difference between
// the two is what the statistics add to a save.
void BM_SaveFinish(benchmark::State& state) {
  const bool withStatistics = state.range(0) == 1;
  TempStoreFolder tmp;
  eng::Store store(tmp.path / "tapway");
  for (int i = 1; i <= 145; ++i) {
    store.setInt(tapway::keys::ItemsCountLevel(i), i);
    store.setString(tapway::keys::ItemsLevel(i), "True");
    for (std::size_t d = 0; d < tapway::Statistics::kMaxSpots; ++d)
      tapway::Statistics::death(store, i, {-1000.0f + static_cast<float>(d), 2000.0f, 0}, 500);
    tapway::Statistics::attempt(store, i);
  }
  store.save();
  std::int32_t v = 0;
  for (auto _ : state) {
    ++v;
    store.setInt(tapway::keys::ValuePlayLevel, v);
    store.setString(tapway::keys::ItemsLevel(70), v % 2 ? "True" : "False");
    store.setInt(tapway::keys::ItemsCountLevel(70), v);
    store.setInt(tapway::keys::DiamondTotal, v);
    if (withStatistics) tapway::Statistics::finish(store, 70, v, 3000 - v % 1000);
    benchmark::DoNotOptimize(store.save());
  }
}
BENCHMARK(BM_SaveFinish)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The in-memory part alone: a death read, updated and set again on a full
// record (what a death costs the frame it happens in).
void BM_StatisticsDeath(benchmark::State& state) {
  eng::Store store;
  for (std::size_t d = 0; d < tapway::Statistics::kMaxSpots; ++d)
    tapway::Statistics::death(store, 70, {-1000.0f + static_cast<float>(d), 2000.0f, 0}, 500);
  float x = 0;
  for (auto _ : state) tapway::Statistics::death(store, 70, {x += 1, 2000.0f, 0}, 500);
}
BENCHMARK(BM_StatisticsDeath)->Unit(benchmark::kMicrosecond);

void BM_ReadLevelMap(benchmark::State& state) {
  eng::Store store;
  for (int i = 1; i <= 250; ++i) {
    store.setInt(tapway::keys::ItemsCountLevel(i), i);
    store.setString(tapway::keys::ItemsLevel(i), "True");
  }
  for (auto _ : state) {
    int trueCount = 0;
    for (int i = 1; i <= 250; ++i) trueCount += store.getString(tapway::keys::ItemsLevel(i)) == "True";
    benchmark::DoNotOptimize(trueCount);
  }
}
BENCHMARK(BM_ReadLevelMap)->Unit(benchmark::kMicrosecond);

void BM_ReadPosFlag(benchmark::State& state) {
  eng::Store store;
  tapway::writeVector3(store, tapway::keys::PosFlag, {12.5f, -3.0f, 0.0f});
  for (auto _ : state) benchmark::DoNotOptimize(tapway::readVector3(store, tapway::keys::PosFlag));
}
BENCHMARK(BM_ReadPosFlag);

}  // namespace
