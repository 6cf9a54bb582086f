#pragma once
// The three menu screens of the game scene: the level menu (the level pages
// and the button that plays the highest level reached), the main menu and
// the options screen. A move shows the screen it goes to at once, drives the
// menu animation ("Back", "Level", "Options") and hides the screen left half
// a second later, so the two overlap while the animation runs. The scene
// opens on the level menu.
#include <optional>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/ReadiesAhead.h"
#include "engine/Task.h"
#include "engine/TypeRegistry.h"
#include "engine/ui/UISystem.h"

namespace eng {
class Animator;
class Text;
}  // namespace eng

namespace tapway {

class MenuScripts : public eng::Component, public eng::ReadiesAhead {
 public:
  static eng::Ref<MenuScripts> _instance;

  eng::Ref<eng::Animator> _animMenu;
  eng::ObjectRef levelPanel;            // the level pages
  eng::ObjectRef OpitionsMenu;          // the options screen
  eng::ObjectRef MenuLevel;             // the level menu
  eng::ObjectRef MenuMain;              // the main menu
  eng::Ref<eng::Text> levelTextToPlay;  // "Play level: N", N the highest level reached
  int count = 0;                        // returns to the level menu since the last advert from there

  static constexpr float kHideDelay = 0.5f;  // s: the screen left stays up while the animation runs

  void awake() override;
  void start() override;

  // Level menu to main menu.
  void BackToMenu();
  // Main menu to options.
  void NextToOptions();
  // Options to main menu.
  void BackToMenuFromOptionos();
  // Main menu to level menu.
  void BackToLevelPanel();
  // The play button's caption from the stored highest level.
  void UpdateLevelToPlay();
  // Hides `target` after `seconds` of game time.
  eng::Task setActive(eng::ObjectRef target, float seconds);

  // While the scene is built ahead: draws the level menu, which the scene
  // opens on, with the renderer's readier, a graphic a call, so that its
  // fonts, label textures and pictures are made when its first frame
  // comes. The level pages are the carousel's to ready (ScrollSnapRect).
  bool readyAhead() override;

  static void describe(eng::TypeBuilder<MenuScripts>& b);

 private:
  std::optional<eng::UISystem::DrawInSteps> readying_;
};

}  // namespace tapway
