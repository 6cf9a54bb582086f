#pragma once
// The title screen ("Menu"): Play opens the game, Quit and the back key end
// the program. The back key in the game returns here, so a second press
// leaves, as a phone's back key leaves an app from its first screen.
//
// While the title shows, the game scene is read and built behind it (in a
// window, within each frame's load budget; see Engine::prepareScene), from
// the frame after the title's first, so that Play opens it in one frame.
#include "engine/Component.h"
#include "engine/Task.h"
#include "engine/TypeRegistry.h"

namespace tapway {

class TitleScreen : public eng::Component {
 public:
  void start() override;
  void update() override;

  void Play();
  void Quit();

  static void describe(eng::TypeBuilder<TitleScreen>& b);

 private:
  eng::Task prepareGame();
};

}  // namespace tapway
