#pragma once
// The title screen ("Menu"): Play opens the game, Quit and the back key end
// the program. The back key in the game returns here, so a second press
// leaves, as a phone's back key leaves an app from its first screen.
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

namespace tapway {

class TitleScreen : public eng::Component {
 public:
  void update() override;

  void Play();
  void Quit();

  static void describe(eng::TypeBuilder<TitleScreen>& b);
};

}  // namespace tapway
