#ifdef __EMSCRIPTEN__
#include "app/web/BrowserPage.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <vector>

#include "app/StoreText.h"
#include "base/Log.h"
#include "engine/Engine.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Renderer.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "engine/ui/UISystem.h"
#include "core/Prefs.h"
#include "flow/PauseMenu.h"
#include "player/PlayerController.h"

namespace tapway::web {
namespace {

// The most game frames one animation frame runs while the bot plays: a
// browser at 10 frames a second still keeps the game's pace (6 x 1/60 s);
// a slower one slows the game.
constexpr int kMostStepsPerFrame = 6;

struct Page {
  PageGame game;
  bool hidden = false;
  bool audioWasPaused = false;
  int backFrames = 0;  // the back key is held down for one frame
  // While the bot plays: game time owed to the browser's clock (seconds),
  // and where that clock stood at the last animation frame (ms).
  bool botOn = false;
  double owed = 0;
  double lastNow = 0;
  // Script time of each animation frame since the measured span began (ms),
  // and of every frame since the start, for the page's own measurements.
  std::vector<float> spanMs;
  std::uint64_t frames = 0;
  double scriptMs = 0;
  // The span's worst frame and what it did, for the measurements to name.
  float worstMs = -1;
  std::string worstWhat;
  // Saves handed to the browser's storage, and the last warning or error
  // the game logged with the frame it came in: what a slow frame did.
  std::uint64_t saves = 0;
  // A save made inside a frame is copied out at the start of the next one:
  // the frame that saved (a finish, a level reached) has work enough.
  bool inFrame = false;
  bool copyOwed = false;
  std::string lastLog;
  std::uint64_t lastLogFrame = 0;
  // The runner as the last frame left it, for the phone's buzz on a turn
  // or a jump, and whether a level was being played (the screen kept awake).
  eng::Ref<PlayerController> runner;
  PlayerController::Direct heading = PlayerController::Direct::Up;
  bool playing = false;
};
Page* page = nullptr;

void endGame() {
  emscripten_cancel_main_loop();
  std::unique_ptr<Page> gone(page);
  page = nullptr;
  gone->game.end();
  copyProgressOut();
  EM_ASM(if (Module.tapwayQuit) Module.tapwayQuit(););
}

// How many game frames this animation frame runs: one, or while the bot
// plays, as many whole bot frames as the browser's clock has gone on.
int framesNow(double nowMs) {
  if (!page->botOn) return 1;
  page->owed += (nowMs - page->lastNow) / 1000.0;
  page->lastNow = nowMs;
  int n = static_cast<int>(page->owed / page->game.botFrame);
  if (n >= kMostStepsPerFrame) {
    n = kMostStepsPerFrame;
    page->owed = 0;  // what is still owed is let go: the game slows down
  } else {
    page->owed -= n * page->game.botFrame;
  }
  return n;
}

// One game frame; false when the game has ended.
bool runStep(eng::Engine& engine, bool draw) {
  const bool back = page->backFrames > 0;
  if (back) engine.input().keyDown("Escape");
  engine.setRenderEveryFrame(draw);
  bool goOn = false;
  bool failed = false;
  try {
    goOn = page->game.step();
  } catch (const std::exception& e) {
    // As on the desktop: one line, and the run ends (saving what it can).
    std::fprintf(stderr, "tapway: %s\n", e.what());
    showNotice(std::string("The game stopped: ") + e.what());
    failed = true;
  }
  engine.setRenderEveryFrame(true);
  if (back) {
    engine.input().keyUp("Escape");
    --page->backFrames;
  }
  if (!goOn && !failed && engine.quitRequested()) {
    // The title asked to end the program (its back key, Quit). A page is
    // not a program to end: the browser goes back to the page before this
    // one, and where there is none the title stays, playable.
    engine.cancelQuit();
    EM_ASM(if (Module.tapwayLeave) Module.tapwayLeave(););
    goOn = true;
  }
  return goOn;
}

// What a phone does besides drawing: a short buzz (15 ms) when a tap turned
// the runner or made it jump (where the browser can and the player did not
// turn it off, "OptVibration"), and the screen kept awake while a level is
// played.
void phoneFeedback(eng::Engine& engine) {
  using Direct = PlayerController::Direct;
  PlayerController* now = PlayerController::_instance.get();
  if (now && now == page->runner.get() && now->_direct != page->heading && page->heading != Direct::JumpUp &&
      readVibration(engine.store()))
    engine.haptics().buzz(15);
  page->runner = PlayerController::_instance;
  if (now) page->heading = now->_direct;
  const bool playing = now && engine.time().timeScale > 0;
  if (playing != page->playing) {
    page->playing = playing;
    EM_ASM({ if (Module.tapwayPlaying) Module.tapwayPlaying($0); }, playing ? 1 : 0);
  }
}

// What a frame did, in a few words: the scene, a scene being built behind
// it, the game frames it ran, saves, finishes and the game's last warning,
// and when (the frame of the span, the game's clock).
std::string describeFrame(eng::Engine& engine, int steps, std::uint64_t saves, int finishes) {
  std::ostringstream s;
  s << "frame " << page->spanMs.size() << " of the span, game clock " << std::fixed;
  s.precision(1);
  s << engine.time().unscaledTime << " s: scene " << engine.scene().name();
  if (const std::string* loading = engine.sceneLoading()) s << ", building " << *loading;
  s << ", " << steps << (steps == 1 ? " game frame" : " game frames");
  if (saves > 0) s << ", " << saves << (saves == 1 ? " save" : " saves");
  if (finishes > 0) s << ", a level finished";
  if (page->lastLogFrame == page->frames) s << ", logged \"" << page->lastLog << '"';
  return s.str();
}

int finishedLevels() {
  const PlayerController* runner = PlayerController::_instance.get();
  return runner ? runner->finishedLevels() : 0;
}

void frame() {
  if (!page || page->hidden) return;
  eng::Engine& engine = *page->game.engine;
  const double start = emscripten_get_now();
  const int steps = framesNow(start);
  if (steps == 0) return;  // a browser faster than the bot's frames
  if (page->copyOwed) {
    page->copyOwed = false;
    EM_ASM(if (Module.tapwaySync) Module.tapwaySync(););
  }
  const std::uint64_t saves = page->saves;
  const int finishes = finishedLevels();
  bool goOn = true;
  page->inFrame = true;
  for (int i = 0; i < steps && goOn; ++i) {
    goOn = runStep(engine, i + 1 == steps);
    if (goOn) phoneFeedback(engine);
  }
  page->inFrame = false;
  const double ms = emscripten_get_now() - start;
  if (page->frames == 0) {
    // The first frame is timed on its own (from the page's start): the
    // measured frames begin after it.
    EM_ASM(if (Module.tapwayDrawn) Module.tapwayDrawn(););
    ++page->frames;
    page->scriptMs += ms;
    if (!goOn) endGame();
    return;
  }
  if (goOn && ms > page->worstMs) {
    page->worstMs = static_cast<float>(ms);
    page->worstWhat = describeFrame(engine, steps, page->saves - saves, std::max(0, finishedLevels() - finishes));
  }
  ++page->frames;
  page->scriptMs += ms;
  page->spanMs.push_back(static_cast<float>(ms));
  if (!goOn) endGame();
}

// The value below which a share `q` of the sorted times lie (nearest rank).
double percentile(const std::vector<float>& sorted, double q) {
  if (sorted.empty()) return 0;
  const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(sorted.size())));
  return sorted[std::clamp<std::size_t>(rank, 1, sorted.size()) - 1];
}

// A position on the canvas's drawing buffer as the page's CSS pixels (the
// canvas may be drawn at the device's pixel size and sit below a strip).
eng::Vec2 toPage(eng::Vec2 canvasPixel) {
  const double x = EM_ASM_DOUBLE({ return Module.tapwayPageCoord($0, 0); }, canvasPixel.x);
  const double y = EM_ASM_DOUBLE({ return Module.tapwayPageCoord($0, 1); }, canvasPixel.y);
  return {static_cast<float>(x), static_cast<float>(y)};
}

// Where a finger would press `o` on the page, or nothing when it is not on
// screen.
std::optional<eng::Vec2> pagePoint(eng::Engine& engine, eng::Object& o) {
  if (!o.activeInHierarchy()) return std::nullopt;
  auto rect = engine.ui().screenRect(o);
  if (!rect) return std::nullopt;
  const eng::Vec2 c = rect->center();
  const eng::Letterbox lb = engine.renderer().letterbox();
  return toPage({static_cast<float>(lb.x) + c.x * lb.scale, static_cast<float>(lb.y) + c.y * lb.scale});
}

// Every button a finger can press now: active, interactable, its centre on
// the game's screen and the topmost target there belonging to it.
void collectButtons(eng::Engine& engine, eng::Object& o, std::ostringstream& out, bool& first) {
  if (!o.activeInHierarchy()) return;
  if (auto* b = o.getComponent<eng::Button>(); b && b->interactable()) {
    if (auto rect = engine.ui().screenRect(o)) {
      const eng::Vec2 c = rect->center();
      const bool onScreen = c.x >= 0 && c.y >= 0 && c.x <= eng::kLogicalWidth && c.y <= eng::kLogicalHeight;
      eng::Object* hit = onScreen ? engine.ui().hitTest(c) : nullptr;
      while (hit && hit != &o && !hit->getComponent<eng::Button>()) hit = hit->parent();
      if (hit == &o) {
        const auto at = pagePoint(engine, o);
        out << (first ? "" : ",") << "{\"path\":\"" << o.path() << "\",\"x\":" << at->x << ",\"y\":" << at->y
            << "}";
        first = false;
      }
    }
  }
  for (eng::Object* child : o.children()) collectButtons(engine, *child, out, first);
}

}  // namespace

std::filesystem::path progressFolder(std::string* why) {
  const std::string state = emscripten_run_script_string("String(Module.tapwayStore)");
  if (state != "ready") {
    if (why) *why = state;
    return {};
  }
  return emscripten_run_script_string("String(Module.tapwayStoreDir)");
}

void showNotice(const std::string& text) {
  EM_ASM(
      {
        if (Module.showNotice) Module.showNotice(UTF8ToString($0));
      },
      text.c_str());
}

void copyProgressOut() {
  if (page) {
    ++page->saves;
    if (page->inFrame) {
      page->copyOwed = true;
      return;
    }
    page->copyOwed = false;
  }
  EM_ASM(if (Module.tapwaySync) Module.tapwaySync(););
}

void reportExit(int status) {
  EM_ASM({ Module.tapwayExit = $0; }, status);
}

bool sceneDataReady() { return EM_ASM_INT(return Module.tapwaySceneDataReady ? Module.tapwaySceneDataReady() : 1;) != 0; }

void runInPage(PageGame game) {
  page = new Page;
  page->game = std::move(game);
  // The page fetches the data beyond the title's once the title is drawn:
  // a scene load waits for it (under the page's loading bar).
  page->game.engine->setSceneLoadGate(sceneDataReady);
  page->botOn = page->game.autoplayOn;
  page->lastNow = emscripten_get_now();
  // Lines go to the console as before; the last is kept for the frame
  // measurements.
  base::log::setSink([](base::LogLevel level, std::string_view line) {
    static constexpr const char* kNames[] = {"debug", "info", "warning", "error"};
    std::fprintf(stderr, "[%s] %.*s\n", kNames[static_cast<int>(level)], static_cast<int>(line.size()), line.data());
    if (!page) return;
    page->lastLog.assign(line.substr(0, 120));
    page->lastLogFrame = page->frames;
  });
  emscripten_set_main_loop(frame, 0, 0);
}

}  // namespace tapway::web

// What the page calls (tools/web/shell.html) and what the browser test reads.
using tapway::web::page;

extern "C" {

// The page is hidden (1) or shown again (0): hidden, the game stops where it
// is, play pauses, its sound pauses and its progress is saved, for the
// player may never come back.
EMSCRIPTEN_KEEPALIVE void tapway_page_hidden(int hidden) {
  if (!page || page->hidden == (hidden != 0)) return;
  eng::Engine& engine = *page->game.engine;
  page->hidden = hidden != 0;
  if (page->hidden) {
    page->audioWasPaused = engine.audio().paused();
    engine.audio().setPaused(true);
    // As a window losing focus: play waits on the pause screen, so the
    // player comes back to a 3-2-1 count rather than a runner in motion.
    tapway::PauseMenu::onFocusLost();
    engine.store().save();
    tapway::web::copyProgressOut();
    // No frames at all while nobody sees them (a browser that still runs
    // animation frames for a hidden page wakes the game for nothing).
    emscripten_pause_main_loop();
  } else {
    emscripten_resume_main_loop();
    engine.audio().setPaused(page->audioWasPaused);
    page->game.restartClock();
    page->owed = 0;
    page->lastNow = emscripten_get_now();
  }
}

// The back gesture or the page's back button: the game's back key.
EMSCRIPTEN_KEEPALIVE void tapway_back() {
  if (page) page->backFrames = 1;
}

EMSCRIPTEN_KEEPALIVE void tapway_autoplay(int on) {
  if (!page) return;
  page->game.autoplay(on != 0);
  page->botOn = on != 0;
  page->owed = 0;
  page->lastNow = emscripten_get_now();
}

// A store value as the scenarios print it ("-" when missing).
EMSCRIPTEN_KEEPALIVE const char* tapway_store_text(const char* key) {
  static std::string text;
  text = page ? tapway::storeKeyText(page->game.engine->store(), key) : std::string();
  return text.c_str();
}

// Where a finger would touch the UI object at `path`: "x y" in the page's
// CSS pixels, or "" when there is no such object on screen.
EMSCRIPTEN_KEEPALIVE const char* tapway_touch_point(const char* path) {
  static std::string text;
  text.clear();
  if (!page) return text.c_str();
  eng::Engine& engine = *page->game.engine;
  eng::Object* o = engine.scene().findPathAny(path);
  const auto at = o ? tapway::web::pagePoint(engine, *o) : std::nullopt;
  if (!at) return text.c_str();
  std::ostringstream s;
  s << at->x << ' ' << at->y;
  text = s.str();
  return text.c_str();
}

// The buttons a finger can press now, as JSON: [{"path":..., "x":..., "y":...}]
// with the centres in the page's CSS pixels. What the page shows, for the
// browser test: no page control may lie over one of them.
EMSCRIPTEN_KEEPALIVE const char* tapway_buttons() {
  static std::string text;
  std::ostringstream s;
  s << '[';
  bool first = true;
  if (page) {
    eng::Engine& engine = *page->game.engine;
    for (eng::Object* root : engine.scene().roots()) tapway::web::collectButtons(engine, *root, s, first);
  }
  s << ']';
  text = s.str();
  return text.c_str();
}

// Starts a new measured span: the frame times below count from here.
EMSCRIPTEN_KEEPALIVE void tapway_frame_span() {
  if (!page) return;
  page->spanMs.clear();
  page->worstMs = -1;
  page->worstWhat.clear();
}

// The scene being read or readied behind the one shown ("" when none is,
// or it is all built and waits for its turn): the title has settled once
// this is empty.
EMSCRIPTEN_KEEPALIVE const char* tapway_building() {
  if (!page) return "";
  const eng::Engine& engine = *page->game.engine;
  const std::string* loading = engine.sceneLoading();
  return loading && !engine.sceneLoadBuilt() ? loading->c_str() : "";
}

// What the span's worst frame did (see describeFrame).
EMSCRIPTEN_KEEPALIVE const char* tapway_worst_frame() { return page ? page->worstWhat.c_str() : ""; }

// "frames total-ms p50 p95 p99 worst game-seconds": the script time of the
// animation frames since the span began (ms; total and frames since the
// start) and the game's unscaled clock (seconds).
EMSCRIPTEN_KEEPALIVE const char* tapway_frame_stats() {
  static std::string text;
  std::ostringstream s;
  if (page) {
    std::vector<float> sorted = page->spanMs;
    std::sort(sorted.begin(), sorted.end());
    using tapway::web::percentile;
    s << page->frames << ' ' << page->scriptMs << ' ' << percentile(sorted, 0.5) << ' ' << percentile(sorted, 0.95)
      << ' ' << percentile(sorted, 0.99) << ' ' << (sorted.empty() ? 0.0 : sorted.back()) << ' '
      << page->game.engine->time().unscaledTime;
  }
  text = s.str();
  return text.c_str();
}
}
#endif
