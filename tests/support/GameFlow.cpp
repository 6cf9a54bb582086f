/*
 * Drives an engine for tests by feeding it pointer and tap input between fixed frames. Every wait
 * here is built on frames(), so limits follow stepped frames or game time and not the wall clock.
 * The runner and the level manager are reached through their static _instance, whichever engine
 * was passed in.
 */
#include "support/GameFlow.h"

#include <stdexcept>
#include <string>

#include "app/GameTypes.h"
#include "app/autoplay/Autoplayer.h"
#include "content/ContentWorld.h"
#include "engine/ui/UISystem.h"

#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"
#include "support/TestEngine.h"

namespace tapway::test {

void frames(eng::Engine& e, int n) {
  for (int i = 0; i < n; ++i) e.frame(1.0 / 60);
}

std::unique_ptr<eng::Engine> gameScene(const std::function<void(eng::Store&)>& prepare) {
  auto e = makeContentEngine();
  // Runs before the load, so that what the scene reads from the store while loading is already
  // there.
  if (prepare) prepare(e->store());
  e->loadSceneNow(std::string(names::kSceneGame));
  frames(*e, 1);
  return e;
}

std::unique_ptr<eng::Engine> gameSceneOn(const std::filesystem::path& dataDir,
                                         const std::function<void(eng::Store&)>& prepare) {
  eng::EngineOptions o;
  o.assets = assetsDir();
  o.dataDir = dataDir;
  auto e = std::make_unique<eng::Engine>(o);
  registerGameTypes(e->types());
  if (prepare) prepare(e->store());
  e->loadSceneNow(std::string(names::kSceneGame));
  frames(*e, 1);
  return e;
}

eng::Object& object(eng::Engine& e, const std::string& path) {
  eng::Object* o = e.scene().findPathAny(path);
  if (!o) throw std::runtime_error("no object " + path);
  return *o;
}

bool press(eng::Engine& e, const std::string& path) {
  eng::Object* o = e.scene().findPathAny(path);
  // The rect is taken once, so the pointer goes up where it went down even if the first frame
  // moves or hides the object.
  auto rect = o ? e.ui().screenRect(*o) : std::nullopt;
  if (rect) e.input().pointerDown(rect->center());
  frames(e, 1);
  if (rect) e.input().pointerUp(rect->center());
  frames(e, 1);
  return rect.has_value();
}

bool runUntilDead(eng::Engine& e, double maxSeconds) {
  // The runner is looked for before each step, so none is made when it is already gone. The
  // default 30 s allows 1800 frames.
  for (int f = 0; f < maxSeconds * 60 && PlayerController::_instance; ++f) frames(e, 1);
  return !PlayerController::_instance;
}

void seconds(eng::Engine& e, double s) {
  // Gives up once game time has stood still for 600 frames (time scale 0).
  const double end = e.time().time + s - 1e-6;
  // The 1e-6 taken off the end absorbs rounding: sixty steps of 1/60 may sum to just under 1,
  // which would cost an extra frame.
  double last = e.time().time;
  for (int still = 0; e.time().time < end && still < 600;) {
    frames(e, 1);
    still = e.time().time == last ? still + 1 : 0;
    last = e.time().time;
  }
}

bool playWithBot(eng::Engine& e, const std::function<bool()>& done, double maxSeconds) {
  Autoplayer bot;
  return playWithBot(e, bot, done, maxSeconds);
}

bool playWithBot(eng::Engine& e, Autoplayer& bot, const std::function<bool()>& done, double maxSeconds) {
  for (int f = 0; f < maxSeconds * 60; ++f) {
    // Asked before the tap, so the bot adds no input once the goal holds.
    if (done()) return true;
    if (bot.shouldTap(e)) e.input().tap();
    frames(e, 1);
  }
  // Catches a goal that the last allowed frame reached.
  return done();
}

std::string textOf(eng::Engine& e, const std::string& path) {
  auto* t = object(e, path).getComponent<eng::Text>();
  if (!t) throw std::runtime_error(path + " has no text");
  return t->text();
}

bool enterLevel(eng::Engine& e, int number, bool dismissHelp) {
  if (dismissHelp) e.store().setInt(keys::HelpPanel, 1);
  // A game scene already up is not reloaded, so what earlier play left in it stays.
  if (e.scene().name() != names::kSceneGame) {
    e.loadSceneNow(std::string(names::kSceneGame));
    frames(e, 1);
  }
  // The level manager reads the stored key once, when the scene loads: on
  // a scene already up it is told directly, as the panel's button does.
  if (dismissHelp) LevelManager::_instance->deactivePanelValue = 1;
  LevelManager::_instance->Selectlevel(number);
  for (int i = 0; i < 60 && !PlayerController::_instance; ++i) frames(e, 1);
  // One frame more: the runner has had its first activation.
  if (PlayerController::_instance) frames(e, 1);
  return static_cast<bool>(PlayerController::_instance);
}

}  // namespace tapway::test
