#include "app/App.h"

#include "app/autoplay/Autoplayer.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "app/GameTypes.h"
#include "app/LevelValidator.h"
#include "app/ScenarioRunner.h"
#include "app/Shutdown.h"
#include "app/Window.h"
#include "app/demo/DemoTypes.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/store/DataDir.h"
#include "engine/store/DataDirLock.h"
#include "engine/store/Store.h"
#include "flow/PauseMenu.h"

#ifdef __EMSCRIPTEN__
#include "app/web/BrowserPage.h"
#include "platform/web/BrowserHaptics.h"
#include "platform/web/BrowserShare.h"
#endif

namespace tapway {
namespace fs = std::filesystem;

namespace {

constexpr double kHeadlessFrame = 1.0 / 60.0;
constexpr std::int64_t kHeadlessDefaultFrames = 600;

// In a window a scene load is spread over frames, this many milliseconds of
// each, while the scene before it plays on: the frame rate holds (a
// phone's 60 Hz frame is 16.7 ms) and no frame waits for a whole load.
constexpr double kSceneLoadMsPerFrame = 8;

// The renderer draws into the window only while both exist: the engine goes
// first, so the window is handed back before the engine is taken down.
class WindowAttachment {
 public:
  WindowAttachment(eng::Engine& engine, Window* window) : engine_(engine), window_(window) {
    if (!window_) return;
    engine_.renderer().attachWindow(window_->sdlWindow(), window_->sdlRenderer());
    engine_.setDisplay(window_);
    engine_.setSceneLoadBudget(kSceneLoadMsPerFrame);
  }
  ~WindowAttachment() {
    if (!window_) return;
    engine_.setSceneLoadBudget(0);
    engine_.setDisplay(nullptr);
    engine_.renderer().detachWindow();
  }
  WindowAttachment(const WindowAttachment&) = delete;
  WindowAttachment& operator=(const WindowAttachment&) = delete;

 private:
  eng::Engine& engine_;
  Window* window_;
};

// One frame at a time: window events and real frame times, or the fixed
// headless step.
class FrameLoop {
 public:
  FrameLoop(eng::Engine& engine, Window* window, Autoplayer& bot) : engine_(engine), window_(window), bot_(bot) {
    last_ = SDL_GetPerformanceCounter();
  }

  // False when the run has to end (window closed, SIGTERM/SIGINT).
  bool step() {
    if (shutdownRequested()) return false;
    if (window_) {
      WindowEvents ev = window_->pollEvents(engine_.input());
      if (ev.toggleFullScreen) window_->toggleFullScreen();
      // The player may switch away and never come back (or the system may
      // end us while hidden): what they did so far is kept.
      // Play pauses too, so the runner is not lost while nobody watches.
      if (ev.focusLost) {
        engine_.store().save();
        PauseMenu::onFocusLost();
      }
      if (ev.quit) return false;
      const std::uint64_t now = SDL_GetPerformanceCounter();
      const double dt = static_cast<double>(now - last_) / static_cast<double>(SDL_GetPerformanceFrequency());
      last_ = now;
      bot_.beforeFrame(engine_);
      engine_.frame(fixedFrame_ > 0 ? fixedFrame_ : dt);
    } else {
      bot_.beforeFrame(engine_);
      engine_.frame(kHeadlessFrame);
    }
    ++frames_;
    return !shutdownRequested() && !engine_.quitRequested();
  }

  std::int64_t frames() const { return frames_; }
  // Back from a pause (a hidden page): the time away is not a frame's.
  void restartClock() { last_ = SDL_GetPerformanceCounter(); }
  // Frames of `seconds` each in place of the clock's (0: the clock's again).
  // The page's bot plays by them: it decides once a frame, as headless, so
  // a slow browser cannot make it tap past a block.
  void setFixedFrame(double seconds) { fixedFrame_ = seconds; }

 private:
  eng::Engine& engine_;
  Window* window_;
  Autoplayer& bot_;
  std::uint64_t last_ = 0;
  std::int64_t frames_ = 0;
  double fixedFrame_ = 0;
};

std::optional<fs::path> chooseAssets(const AppOptions& o, const fs::path& exeDir, std::ostream& err, int& status) {
  std::error_code ec;
  if (o.assets) {
    if (!fs::is_directory(*o.assets, ec)) {
      err << "tapway: --assets " << o.assets->string() << ": not a folder\n" << usageText();
      status = 2;
      return std::nullopt;
    }
    return fs::absolute(*o.assets, ec).lexically_normal();
  }
  std::vector<std::string> tried;
  fs::path found = findAssetsDir(std::getenv("TAPWAY_ASSETS"), fs::current_path(ec), exeDir, &tried);
  if (found.empty()) {
    err << "tapway: no assets folder found; looked in:";
    for (const auto& t : tried) err << "\n  " << t;
    err << "\nuse --assets DIR or set TAPWAY_ASSETS\n";
    status = 1;
    return std::nullopt;
  }
  return found;
}

int runSession(eng::Engine& engine, Window* window, const AppOptions& o, const std::optional<Scenario>& scenario,
               std::ostream& out, std::ostream& err) {
  Autoplayer bot;
  bot.enabled = o.autoplay;
  FrameLoop loop(engine, window, bot);
  bool keepPlaying = true;
  if (scenario) {
    ScenarioRunner runner(
        engine, [&] { return loop.step(); }, out, err);
    runner.setAutoplayer(&bot);
    switch (runner.run(*scenario)) {
      case ScenarioRunner::Outcome::Failed: return 1;
      case ScenarioRunner::Outcome::Quit:
      case ScenarioRunner::Outcome::Stopped: keepPlaying = false; break;
      case ScenarioRunner::Outcome::Finished:
        // Headless, the script is the whole run; in a window the player
        // takes over where the script left off.
        keepPlaying = window != nullptr;
        break;
    }
  }
  if (keepPlaying) {
    std::optional<std::int64_t> limit = o.frames;
    if (!window && !scenario && !limit) limit = kHeadlessDefaultFrames;
    const std::int64_t start = loop.frames();
    while (!limit || loop.frames() - start < *limit)
      if (!loop.step()) break;
  }
  if (shutdownRequested()) {
    base::log::info("stopping on a signal; saving");
    engine.store().save();
  }
  return 0;
}

int validateLevels(const AppOptions& o, const fs::path& assets, std::ostream& out, std::ostream& err) {
  // The game's own log lines would drown the report; --verbose lists every
  // tap instead.
  base::log::setLevel(base::LogLevel::Error);
  LevelValidatorOptions v;
  v.assets = assets;
  v.seed = o.seed;
  v.first = o.levelsFirst;
  v.last = o.levelsLast;
  v.listTaps = o.verbose;
  v.modelPlays = o.modelPlays;
  // Levels side by side, one per core, each with two copies of its run
  // trying taps while it plays on.
  v.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  v.jobs = 2;
  try {
    const auto reports = LevelValidator(v).validateAll(out);
    const bool ok =
        !reports.empty() && std::all_of(reports.begin(), reports.end(), [](const LevelReport& r) { return r.ok(); });
    return ok ? 0 : 1;
  } catch (const std::exception& e) {
    err << "tapway: " << e.what() << "\n";
    return 1;
  }
}

#ifdef __EMSCRIPTEN__
// In a web page the browser calls each frame: main returns once the game is
// handed over. The progress lives in the browser's storage; without one the
// game still plays, in memory, and says so.
int startInPage(const AppOptions& o, const fs::path& assets, bool scripted, std::ostream& err) {
  if (scripted) {
    err << "tapway: in the browser a scenario runs headless only (add --headless)\n";
    return 2;
  }
  std::string noStorage;
  const fs::path data = o.dataDir ? eng::dataDir(o.dataDir) : web::progressFolder(&noStorage);
  struct Running {
    std::unique_ptr<Window> window;
    std::unique_ptr<eng::Engine> engine;  // goes before the window
    std::optional<WindowAttachment> attachment;
    Autoplayer bot;
    std::optional<FrameLoop> loop;
  };
  auto run = std::make_shared<Running>();
  try {
    run->window = std::make_unique<Window>();
    run->engine = std::make_unique<eng::Engine>(
        eng::EngineOptions{.assets = assets, .dataDir = data, .seed = o.seed, .audioDevice = true});
    run->engine->setHaptics(std::make_unique<platform::web::BrowserHaptics>());
    run->engine->setShare(std::make_unique<platform::web::BrowserShare>());
    eng::Store& store = run->engine->store();
    if (store.persistent())
      store.setOnSaved(web::copyProgressOut);
    else
      web::showNotice("Progress cannot be saved in this browser" + (noStorage.empty() ? "" : " (" + noStorage + ")") +
                      "; the game plays, but forgets it when the page closes.");
    registerGameTypes(run->engine->types());
    demo::registerDemoTypes(run->engine->types());
    run->engine->loadSceneNow(o.scene);
  } catch (const std::exception& e) {
    run.reset();
    err << "tapway: " << e.what() << "\n";
    return 1;
  }
  run->attachment.emplace(*run->engine, run->window.get());
  run->loop.emplace(*run->engine, run->window.get(), run->bot);
  auto autoplay = [run](bool on) {
    run->bot.enabled = on;
    run->loop->setFixedFrame(on ? kHeadlessFrame : 0);
  };
  autoplay(o.autoplay);
  web::runInPage({.engine = run->engine.get(),
                  .step = [run] { return run->loop->step(); },
                  .restartClock = [run] { run->loop->restartClock(); },
                  .autoplay = autoplay,
                  .autoplayOn = o.autoplay,
                  .botFrame = kHeadlessFrame,
                  .end =
                      [run]() mutable {
                        run->attachment.reset();
                        run->engine.reset();
                        run->window.reset();
                      }});
  return 0;
}
#endif

}  // namespace

int runProgram(const AppOptions& o, const fs::path& exeDir, std::ostream& out, std::ostream& err) {
  if (o.verbose) base::log::setLevel(base::LogLevel::Debug);
  int status = 0;
  auto assets = chooseAssets(o, exeDir, err, status);
  if (!assets) return status;
  if (o.validateLevels) return validateLevels(o, *assets, out, err);

  // The whole scenario is checked before a window opens or a frame runs.
  std::optional<Scenario> scenario;
  if (o.script) {
    try {
      scenario = loadScenario(*o.script, scenarioSyntax());
    } catch (const ScenarioError& e) {
      err << "tapway: " << e.what() << "\n";
      return 1;
    }
  }

#ifdef __EMSCRIPTEN__
  if (!o.headless) return startInPage(o, *assets, scenario.has_value(), err);
#endif

  const fs::path data = eng::dataDir(o.dataDir);
  if (data.empty()) base::log::warning("no folder for saved progress (no home folder); progress lasts this run only");

  // One copy of the game per data folder, held until the store is closed.
  std::optional<eng::DataDirLock> lock;
  if (!data.empty() && eng::ensureDataDir(data, nullptr)) {
    lock.emplace(data);
    if (lock->state() == eng::DataDirLock::State::Taken) {
      err << "tapway: " << lock->message() << "\n";
      if (!o.headless) SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, "Tapway", lock->message().c_str(), nullptr);
      return 1;
    }
    if (lock->state() == eng::DataDirLock::State::Unlocked)
      base::log::warning(lock->message() + "; a second copy of the game on this folder would go unnoticed");
    lock->removeLeftovers();
  }

  installShutdownHandlers();
  // The engine - saved progress, the sound device, the first scene - is made
  // on a second thread while this one brings up the window, the longest
  // wait of a start (the graphics driver loads). The engine goes before the
  // window (declared after it).
  std::unique_ptr<Window> window;
  std::unique_ptr<eng::Engine> engine;
  std::exception_ptr engineFailed;
  auto makeEngine = [&] {
    try {
      engine = std::make_unique<eng::Engine>(
          eng::EngineOptions{.assets = *assets, .dataDir = data, .seed = o.seed, .audioDevice = !o.headless});
      registerGameTypes(engine->types());
      demo::registerDemoTypes(engine->types());
      engine->loadSceneNow(o.scene);
    } catch (...) {
      engineFailed = std::current_exception();
    }
  };
  if (o.headless) {
    makeEngine();
  } else {
    std::string windowFailed;
    try {
      Window::startVideo();  // before the engine's thread starts SDL's audio
    } catch (const std::exception& e) {
      err << "tapway: " << e.what() << " (try --headless)\n";
      return 1;
    }
    // An SDL thread: SDL frees what it keeps per thread when one of its own ends.
    SDL_Thread* maker = SDL_CreateThread(
        [](void* make) {
          (*static_cast<decltype(makeEngine)*>(make))();
          return 0;
        },
        "engine", &makeEngine);
    if (!maker) makeEngine();
    try {
      window = std::make_unique<Window>();
    } catch (const std::exception& e) {
      windowFailed = e.what();
    }
    if (maker) SDL_WaitThread(maker, nullptr);
    if (!windowFailed.empty()) {
      engine.reset();
      err << "tapway: " << windowFailed << " (try --headless)\n";
      return 1;
    }
  }

  try {
    if (engineFailed) std::rethrow_exception(engineFailed);
    if (window) {
      engine->setLinks(std::make_unique<platform::DesktopLinks>());
      engine->setShare(std::make_unique<platform::DesktopShare>());
      engine->setAds(platform::houseAdServices());
    }
    WindowAttachment attachment(*engine, window.get());
    return runSession(*engine, window.get(), o, scenario, out, err);
  } catch (const std::exception& e) {
    // The engine goes first: taking it down writes what was unsaved.
    engine.reset();
    err << "tapway: " << e.what() << "\n";
    return 1;
  }
}

int runApp(int argc, char** argv) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  ParsedCommandLine cl = parseCommandLine(args);
  switch (cl.action) {
    case ParsedCommandLine::Action::Error: std::cerr << "tapway: " << cl.error << "\n" << usageText(); return 2;
    case ParsedCommandLine::Action::Help: std::cout << usageText(); return 0;
    case ParsedCommandLine::Action::Version: std::cout << versionText() << "\n"; return 0;
    case ParsedCommandLine::Action::Run: break;
  }
  return runProgram(cl.options, executableDir(argc > 0 ? argv[0] : nullptr), std::cout, std::cerr);
}

}  // namespace tapway
