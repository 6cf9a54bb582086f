// Loading the game's sounds (every file of assets/Sounds, the cache cleared
// each time). Argument 0: headless, where only each clip's length is read;
// 1: with an audio device (SDL's dummy driver), where each file is read
// whole and decoded for the mixer.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"

namespace {

void BM_LoadGameSounds(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  const bool device = state.range(0) != 0;
  if (device) ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  eng::EngineOptions o;
  o.assets = std::filesystem::path(TAPWAY_SOURCE_DIR) / "assets";
  o.audioDevice = device;
  eng::Engine e(o);
  if (device && !e.audio().hasDevice()) {
    state.SkipWithError("the dummy audio device did not open");
    return;
  }
  std::vector<std::string> paths;
  for (const auto& f : std::filesystem::directory_iterator(o.assets / "Sounds"))
    if (f.path().extension() == ".wav") paths.push_back("Sounds/" + f.path().stem().string());
  double seconds = 0;
  for (auto _ : state) {
    e.resources().clearCache();
    seconds = 0;
    for (const auto& p : paths) seconds += e.resources().get<eng::AudioClip>(p)->length();
  }
  state.counters["clips"] = static_cast<double>(paths.size());
  state.counters["sound_s"] = seconds;
}
BENCHMARK(BM_LoadGameSounds)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
