/*
 * Pauses play by setting the time scale to 0, and gives it back after a countdown. Pause() keeps
 * the running scale, Resume() starts the count, update() runs it down, and release() restores the
 * scale and hides both panels. Restart() and Map() skip the count: they release time, remove the
 * runner and hand over to the UI or level manager. The back key, the button and a loss of focus
 * all end in Pause(), which decides for itself whether pausing is allowed.
 */
#include "flow/PauseMenu.h"

#include <cmath>
#include <string>

#include "camera/ChangeColorCamera.h"
#include "camera/RotationCamera.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "flow/UIManager.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"

namespace tapway {

eng::Ref<PauseMenu> PauseMenu::_instance;

namespace {

// An unset reference counts as not shown, and so does an object that is active itself under an
// inactive parent.
bool shown(const eng::ObjectRef& ref) {
  const eng::Object* o = ref.get();
  return o && o->activeInHierarchy();
}

}  // namespace

void PauseMenu::awake() {
  if (!_instance) _instance = this;
  eng::setShown(pausePanel, false);
  eng::setShown(countdownPanel, false);
}

// True only during live play: a runner exists, Canvas1 is up, and no other panel or screen tested
// here covers it.
bool PauseMenu::canPause() const {
  if (holdsTime()) return false;
  // The help panel and a full-screen ad hold time themselves.
  if (engine().time().timeScale == 0) return false;
  if (!PlayerController::_instance) return false;
  const LevelManager* levels = LevelManager::_instance.get();
  if (!levels || !shown(levels->Canvas1) || shown(levels->Canvas2)) return false;
  if (shown(levels->HelpPanel) || shown(levels->LevelComplete)) return false;
  if (const UIManager* ui = UIManager::_instance.get(); ui && shown(ui->GameOverShownPanel)) return false;
  return true;
}

void PauseMenu::update() {
  // Before the count: a back key in this frame pauses a count just begun
  // rather than running it a frame.
  if (engine().input().backPressed()) {
    if (isPaused)
      Resume();
    else if (isCountingDown || canPause())
      Pause();
  }
  if (isCountingDown) {
    // Unscaled time, because the scale is still 0 during the count and scaled time would never
    // move it.
    countdownLeft -= engine().time().unscaledDeltaTime;
    if (countdownLeft <= 0)
      release();
    else
      showCount();
  }
  // Set again every frame, so the button follows canPause() without the other screens having to
  // tell this one.
  eng::setShown(pauseButton, canPause());
}

void PauseMenu::Pause() {
  if (isCountingDown) {
    // Paused again during the count: the held scale stays the one of play.
    isCountingDown = false;
    eng::setShown(countdownPanel, false);
  } else {
    if (!canPause()) return;
    // Saved before the scale is zeroed. canPause() has already refused a scale of 0, so the value
    // kept here is one that lets play move again.
    heldTimeScale = engine().time().timeScale;
    engine().time().timeScale = 0;
  }
  isPaused = true;
  eng::setShown(pausePanel, true);
  // Done here too, since Pause() can be called from outside update().
  eng::setShown(pauseButton, false);
  engine().store().save();
  base::log::debug("paused");
}

void PauseMenu::Resume() {
  if (!isPaused) return;
  isPaused = false;
  eng::setShown(pausePanel, false);
  // Time stays stopped here; only release(), at the end of the count, lets it run.
  isCountingDown = true;
  countdownLeft = countdownSeconds;
  eng::setShown(countdownPanel, true);
  showCount();
}

void PauseMenu::showCount() {
  // Rounded up, so 2.3 seconds left reads 3 and the last number seen is 1; update() calls
  // release() instead once nothing is left.
  if (eng::Text* t = countdownText.get()) t->setText(std::to_string(static_cast<int>(std::ceil(countdownLeft))));
}

void PauseMenu::release() {
  // Must come before the flags are cleared, as they record that this menu is holding time. If it
  // holds none, the scale is left as it is.
  if (holdsTime()) engine().time().timeScale = heldTimeScale;
  isPaused = false;
  isCountingDown = false;
  countdownLeft = 0;
  eng::setShown(pausePanel, false);
  eng::setShown(countdownPanel, false);
}

// Removes the runner directly and resets the camera state by hand. With no runner it changes
// nothing.
void PauseMenu::endAttempt() {
  PlayerController* runner = PlayerController::_instance.get();
  if (!runner) return;
  // What a death clears, so the next runner starts on an unarmed rig.
  if (RotationCamera* rig = RotationCamera::_instance.get()) {
    rig->isZoomin = false;
    rig->isZoomOut = false;
    rig->rayShoot = false;
    rig->rayShootNguoc = false;
    rig->state = 0;
  }
  if (ChangeColorCamera* colour = ChangeColorCamera::_instance.get()) colour->zoomIn = false;
  runner->object().scene().destroy(&runner->object());
}

void PauseMenu::Restart() {
  if (!isPaused) return;
  // Time and panels are restored first, so the new attempt does not begin frozen. This also clears
  // isPaused, so a second press does nothing.
  release();
  endAttempt();
  UIManager::_instance->PlayerAgain();
}

void PauseMenu::Map() {
  if (!isPaused) return;
  release();
  endAttempt();
  LevelManager::_instance->LoadMapLevel();
}

void PauseMenu::Menu() {
  if (!isPaused) return;
  engine().loadScene(std::string(names::kSceneMenu));
}

void PauseMenu::onFocusLost() {
  // Pause() sorts out the cases: during a count it returns to the pause panel, and when already
  // paused or outside play it does nothing.
  if (PauseMenu* pause = _instance.get()) pause->Pause();
}

void PauseMenu::describe(eng::TypeBuilder<PauseMenu>& b) {
  b.field("pausePanel", &PauseMenu::pausePanel);
  b.field("countdownPanel", &PauseMenu::countdownPanel);
  b.field("countdownText", &PauseMenu::countdownText);
  b.field("pauseButton", &PauseMenu::pauseButton);
  b.field("countdownSeconds", &PauseMenu::countdownSeconds);
  b.field("isPaused", &PauseMenu::isPaused);
  b.field("isCountingDown", &PauseMenu::isCountingDown);
  b.field("heldTimeScale", &PauseMenu::heldTimeScale);
  b.field("countdownLeft", &PauseMenu::countdownLeft);
  b.op("Pause", &PauseMenu::Pause);
  b.op("Resume", &PauseMenu::Resume);
  b.op("Restart", &PauseMenu::Restart);
  b.op("Map", &PauseMenu::Map);
  b.op("Menu", &PauseMenu::Menu);
}

}  // namespace tapway
