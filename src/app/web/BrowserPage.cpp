#ifdef __EMSCRIPTEN__
#include "app/web/BrowserPage.h"

#include <emscripten.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "app/StoreText.h"
#include "engine/Engine.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Renderer.h"
#include "engine/store/Store.h"
#include "engine/ui/UISystem.h"
#include "flow/PauseMenu.h"

namespace tapway::web {
namespace {

struct Page {
  PageGame game;
  bool hidden = false;
  bool audioWasPaused = false;
  int backFrames = 0;  // the back key is held down for one frame
  // Script time per frame, for the page's own measurements.
  std::uint64_t frames = 0;
  double scriptMs = 0;
  double worstMs = 0;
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

void frame() {
  if (!page || page->hidden) return;
  eng::Engine& engine = *page->game.engine;
  const double start = emscripten_get_now();
  const bool back = page->backFrames > 0;
  if (back) engine.input().keyDown("Escape");
  bool goOn = false;
  try {
    goOn = page->game.step();
  } catch (const std::exception& e) {
    // As on the desktop: one line, and the run ends (saving what it can).
    std::fprintf(stderr, "tapway: %s\n", e.what());
    showNotice(std::string("The game stopped: ") + e.what());
  }
  if (back) {
    engine.input().keyUp("Escape");
    --page->backFrames;
  }
  const double ms = emscripten_get_now() - start;
  if (page->frames == 0) EM_ASM(Module.tapwayFirstFrame = performance.now(); Module.setStatus(String()););
  ++page->frames;
  page->scriptMs += ms;
  if (ms > page->worstMs) page->worstMs = ms;
  if (!goOn) endGame();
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

void copyProgressOut() { EM_ASM(if (Module.tapwaySync) Module.tapwaySync();); }

void reportExit(int status) {
  EM_ASM({ Module.tapwayExit = $0; }, status);
}

void runInPage(PageGame game) {
  page = new Page{std::move(game)};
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
  } else {
    engine.audio().setPaused(page->audioWasPaused);
    page->game.restartClock();
  }
}

// The back gesture or the page's back button: the game's back key.
EMSCRIPTEN_KEEPALIVE void tapway_back() {
  if (page) page->backFrames = 1;
}

EMSCRIPTEN_KEEPALIVE void tapway_autoplay(int on) {
  if (page) page->game.autoplay(on != 0);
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
  if (!o || !o->activeInHierarchy()) return text.c_str();
  auto rect = engine.ui().screenRect(*o);
  if (!rect) return text.c_str();
  const eng::Vec2 c = rect->center();
  const eng::Letterbox lb = engine.renderer().letterbox();
  std::ostringstream s;
  s << lb.x + c.x * lb.scale << ' ' << lb.y + c.y * lb.scale;
  text = s.str();
  return text.c_str();
}

// "frames total-ms worst-ms": the script time the game's frames took.
EMSCRIPTEN_KEEPALIVE const char* tapway_frame_stats() {
  static std::string text;
  std::ostringstream s;
  if (page) s << page->frames << ' ' << page->scriptMs << ' ' << page->worstMs;
  text = s.str();
  return text.c_str();
}
}
#endif
