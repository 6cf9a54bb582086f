// Sharing a screenshot: the PNG on disk for a 1080 x 1920 frame (what the
// worker thread does), and what a share costs the frame it is pressed in,
// on the real game-over panel.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "app/GameTypes.h"
#include "core/Prefs.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/store/Store.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"
#include "services/ScreenshotFile.h"
#include "services/ShareScreenShoot.h"

namespace {

namespace fs = std::filesystem;
constexpr double kFrame = 1.0 / 60.0;

struct Folder {
  fs::path path = fs::temp_directory_path() / ("tapway-share-bench-" + std::to_string(::getpid()));
  Folder() { fs::create_directories(path); }
  ~Folder() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  void empty() const {
    for (const auto& e : fs::directory_iterator(path))
      if (e.path().extension() == ".png") fs::remove(e.path());
  }
};

// Level 1 played into its game-over panel, on a data folder.
std::unique_ptr<eng::Engine> gameOver(const fs::path& data) {
  eng::EngineOptions o;
  o.assets = fs::path(TAPWAY_SOURCE_DIR) / "assets";
  o.dataDir = data;
  auto e = std::make_unique<eng::Engine>(o);
  tapway::registerGameTypes(e->types());
  e->store().setInt(tapway::keys::HelpPanel, 1);
  e->loadSceneNow("Game");
  e->frame(kFrame);
  tapway::LevelManager::_instance->Selectlevel(1);
  for (int i = 0; i < 60 && !tapway::PlayerController::_instance; ++i) e->frame(kFrame);
  for (int i = 0; i < 60 * 30 && tapway::PlayerController::_instance; ++i) e->frame(kFrame);
  for (int i = 0; i < 90; ++i) e->frame(kFrame);
  return e;
}

tapway::ShareScreenShoot* shareOf(eng::Engine& e) {
  eng::Object* slot = e.scene().findPathAny("/GameOverCanvas/GameOverPanel/Card/Buttons/Slot4");
  return slot ? slot->getComponent<tapway::ShareScreenShoot>() : nullptr;
}

// The game-over frame scaled up to a phone's 1080 x 1920 (each logical pixel
// 1.5 screen pixels), so the PNG compresses as a real screen does.
eng::FrameImage phoneFrame(eng::Engine& e) {
  const eng::FrameImage small = e.renderer().captureFrame();
  eng::FrameImage big;
  big.width = 1080;
  big.height = 1920;
  big.pixels.resize(1080u * 1920u * 4u);
  for (int y = 0; y < big.height; ++y)
    for (int x = 0; x < big.width; ++x) {
      const std::size_t from = (static_cast<std::size_t>(y * 2 / 3) * static_cast<std::size_t>(small.width) +
                                static_cast<std::size_t>(x * 2 / 3)) *
                               4;
      const std::size_t to = (static_cast<std::size_t>(y) * 1080u + static_cast<std::size_t>(x)) * 4;
      for (int c = 0; c < 4; ++c)
        big.pixels[to + static_cast<std::size_t>(c)] = small.pixels[from + static_cast<std::size_t>(c)];
    }
  return big;
}

void BM_ScreenshotToPngOnDisk(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  Folder folder;
  const eng::FrameImage frame = phoneFrame(*gameOver(folder.path / "game"));
  std::uintmax_t bytes = 0;
  for (auto _ : state) {
    const auto r = tapway::ScreenshotFile::write(frame, folder.path, "2025-06-01-120000");
    if (!r.ok()) {
      state.SkipWithError(r.error.c_str());
      break;
    }
    state.PauseTiming();
    bytes = fs::file_size(r.file);
    folder.empty();
    state.ResumeTiming();
  }
  state.counters["width"] = frame.width;
  state.counters["height"] = frame.height;
  state.counters["png_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_ScreenshotToPngOnDisk)->Unit(benchmark::kMillisecond);

// A frame that is drawn, as every frame of a window is (headless frames are
// drawn only for a capture): the yardstick for the next one.
void BM_GameOverFrameDrawn(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  Folder folder;
  auto e = gameOver(folder.path);
  for (auto _ : state) {
    e->renderer().render();
    e->frame(kFrame);
  }
}
BENCHMARK(BM_GameOverFrameDrawn)->Unit(benchmark::kMicrosecond);

// The frame the share button is pressed in: the same drawn frame, read back
// and handed to the worker. The encoding runs on the worker, untimed, until
// the share is handed on.
void BM_GameOverFrameWithShare(benchmark::State& state) {
  base::log::setLevel(base::LogLevel::Error);
  Folder folder;
  auto e = gameOver(folder.path);
  tapway::ShareScreenShoot* share = shareOf(*e);
  if (!share) {
    state.SkipWithError("no share button");
    return;
  }
  share->clock = [] { return std::time_t{1748779200}; };
  for (auto _ : state) {
    share->ButtonShare();
    e->frame(kFrame);
    state.PauseTiming();
    while (share->_isProcessing) e->frame(kFrame);
    folder.empty();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_GameOverFrameWithShare)->Unit(benchmark::kMicrosecond);

}  // namespace
