#pragma once
// The options screen's full-screen switch: full screen at the display's own
// resolution, or back to the window size the game had when this was created.
#include "engine/Component.h"
#include "engine/TypeRegistry.h"

namespace tapway {

class FullScreen : public eng::Component {
 public:
  int _defWidth = 0;  // the screen size found at creation
  int _defHeight = 0;

  void awake() override;

  // Bound to the switch.
  void ChangeFullScreen();

  static void describe(eng::TypeBuilder<FullScreen>& b);
};

}  // namespace tapway
