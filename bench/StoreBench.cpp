// Cost of the store operations the game runs during play: a save (one
// transaction with an fsync; runs at level end and on focus loss) and the
// in-memory reads the level map does for every level button.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/Prefs.h"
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
