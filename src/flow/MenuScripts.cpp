/*
 * Moves between the level menu, the main menu and the options screen. Each move activates the
 * screen it goes to, sets the animator's flags and starts a setActive() task that hides the screen
 * left after a delay. Two of the moves may also ask for an interstitial advert. Before the scene
 * opens, readyAhead() is called repeatedly to draw the level menu in small steps.
 */
#include "flow/MenuScripts.h"

#include <string>

#include "characters/CharacterManager.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/anim/Animator.h"
#include "engine/render/Renderer.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "levels/LevelRange.h"
#include "services/AdsManager.h"

namespace tapway {

eng::Ref<MenuScripts> MenuScripts::_instance;

void MenuScripts::awake() {
  if (!_instance) _instance = this;
}

void MenuScripts::start() {
  UpdateLevelToPlay();
  // With these two screens off, the level menu is the one left showing when the scene opens.
  OpitionsMenu->setActive(false);
  MenuMain->setActive(false);
  // The roster refreshes its locks at its next LockCharacter().
  if (CharacterManager* roster = CharacterManager::_instance.get()) roster->unlock = true;
}

void MenuScripts::UpdateLevelToPlay() {
  // The level the play button plays: a stored value out of range (0, below,
  // past the last level) names the nearest level, and stays stored.
  const int level = LevelRange::clampNumber(engine(), engine().store().getInt(keys::ValueMaxLevel, 0));
  if (eng::Text* t = levelTextToPlay.get()) t->setText("Play level: " + std::to_string(level));
}

// Returns false while there is more to draw and true once done or when there is no level menu. The
// first call creates the stepper and each call advances it once, so the stepper has to outlive the
// call.
bool MenuScripts::readyAhead() {
  if (!readying_) {
    if (!MenuLevel) return true;
    const eng::Object* pages = levelPanel.get();
    // The predicate picks out the level pages by address, to leave them to the carousel.
    readying_.emplace(eng::UISystem::drawnUnder(*MenuLevel, [pages](const eng::Object& o) { return &o == pages; }));
  }
  if (!readying_->step(engine().renderer().readier())) return false;
  // Drops the finished stepper; a further call would start a new pass.
  readying_.reset();
  return true;
}

// Despite its name it only ever hides. The handle is taken by value, so the coroutine keeps its
// own copy across the wait.
eng::Task MenuScripts::setActive(eng::ObjectRef target, float seconds) {
  co_await eng::WaitSeconds{seconds};
  target->setActive(false);
}

void MenuScripts::BackToMenu() {
  MenuMain->setActive(true);
  OpitionsMenu->setActive(false);
  _animMenu->setBool(names::kMenuBoolBack, true);
  _animMenu->setBool(names::kMenuBoolLevel, false);
  startTask(setActive(MenuLevel, kHideDelay));
  if (AdsManager* ads = AdsManager::instance.get()) ads->ShowInterstitial();
}

void MenuScripts::NextToOptions() {
  OpitionsMenu->setActive(true);
  startTask(setActive(MenuMain, kHideDelay));
  // These two go at once, without waiting for a delayed hide that BackToMenu() may still have
  // running.
  levelPanel->setActive(false);
  MenuLevel->setActive(false);
  _animMenu->setBool(names::kMenuBoolOptions, true);
}

void MenuScripts::BackToMenuFromOptionos() {
  MenuMain->setActive(true);
  startTask(setActive(OpitionsMenu, kHideDelay));
  _animMenu->setBool(names::kMenuBoolOptions, false);
}

void MenuScripts::BackToLevelPanel() {
  ++count;
  MenuLevel->setActive(true);
  startTask(setActive(MenuMain, kHideDelay));
  OpitionsMenu->setActive(false);
  _animMenu->setBool(names::kMenuBoolLevel, true);
  // Every second return asks for an advert: from 0, the first return makes count 1 and shows
  // nothing, the second makes it 2 and resets it. The reset happens even when there is no ads
  // manager.
  if (count == 2) {
    if (AdsManager* ads = AdsManager::instance.get()) ads->ShowInterstitial();
    count = 0;
  }
  base::log::debug("this is back to menu");
}

void MenuScripts::describe(eng::TypeBuilder<MenuScripts>& b) {
  b.field("_animMenu", &MenuScripts::_animMenu);
  b.field("levelPanel", &MenuScripts::levelPanel);
  b.field("OpitionsMenu", &MenuScripts::OpitionsMenu);
  b.field("MenuLevel", &MenuScripts::MenuLevel);
  b.field("MenuMain", &MenuScripts::MenuMain);
  b.field("levelTextToPlay", &MenuScripts::levelTextToPlay);
  b.field("count", &MenuScripts::count);
  b.op("BackToMenu", &MenuScripts::BackToMenu);
  b.op("NextToOptions", &MenuScripts::NextToOptions);
  b.op("BackToMenuFromOptionos", &MenuScripts::BackToMenuFromOptionos);
  b.op("BackToLevelPanel", &MenuScripts::BackToLevelPanel);
}

}  // namespace tapway
