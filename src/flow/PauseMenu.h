#pragma once
// The pause screen over play. Play pauses when the window loses focus or is
// minimised (the app calls onFocusLost), when the back key is pressed in
// play, or from the pause button on the play screen. Pausing holds game time
// (time scale 0; the scale it had comes back exactly) and saves the store.
// The screen offers resume, restart (as play again), the level map (as the
// game-over panel's map button) and the title ("Menu", where the back key
// led from play before). Resume counts 3-2-1 on real time, one a second,
// before game time runs again.
//
// Only play itself pauses: with the help panel, the game-over panel, the
// level-complete panel, a full-screen ad or the menus up nothing happens
// (they hold time or stand outside play), nor without a live runner.
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"

namespace eng {
class Engine;
class Text;
}  // namespace eng

namespace tapway {

class PauseMenu : public eng::Component {
 public:
  static eng::Ref<PauseMenu> _instance;

  eng::ObjectRef pausePanel;      // the card with its buttons
  eng::ObjectRef countdownPanel;  // shown while the count runs
  eng::Ref<eng::Text> countdownText;
  eng::ObjectRef pauseButton;   // on the play screen, shown while play can pause
  float countdownSeconds = 3;   // real seconds from resume to game time running
  bool isPaused = false;        // the pause screen is up
  bool isCountingDown = false;  // resumed, the count runs
  float heldTimeScale = 1;      // the scale play had when it paused
  float countdownLeft = 0;      // real seconds still to count

  void awake() override;
  void update() override;

  // Play, and nothing else, is up: a pause would stop it.
  bool canPause() const;
  // The pause screen or its countdown holds game time.
  bool holdsTime() const { return isPaused || isCountingDown; }
  // The back key this frame belongs to the pause screen (it pauses play or
  // resumes), not to the game manager's way to the title.
  bool takesBackKey() const { return holdsTime() || canPause(); }

  // Bound to buttons.
  void Pause();
  void Resume();
  void Restart();
  void Map();
  void Menu();

  // The window lost focus or was minimised: play pauses (the live pause
  // screen's rule); with no pause screen in the scene nothing happens.
  static void onFocusLost();

  static void describe(eng::TypeBuilder<PauseMenu>& b);

 private:
  // Game time runs again at the held scale, the screen and the count go.
  void release();
  // The runner in play is taken off without a death (no marker, no panel),
  // with the camera effects it had armed.
  void endAttempt();
  void showCount();
};

}  // namespace tapway
