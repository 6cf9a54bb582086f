/*
 * Switches between full screen and a window; awake() must have recorded the size first, since the
 * way back to a window uses it.
 */
#include "flow/FullScreen.h"

#include "engine/Display.h"
#include "engine/Engine.h"

namespace tapway {

void FullScreen::awake() {
  // Read once here, because after a switch the display would report the full-screen size instead.
  const eng::ScreenSize s = engine().display().size();
  _defWidth = s.width;
  _defHeight = s.height;
}

void FullScreen::ChangeFullScreen() {
  eng::Display& display = engine().display();
  if (display.fullScreen())
    display.setWindowed(_defWidth, _defHeight);
  else
    display.setFullScreen();
}

void FullScreen::describe(eng::TypeBuilder<FullScreen>& b) {
  b.field("_defWidth", &FullScreen::_defWidth);
  b.field("_defHeight", &FullScreen::_defHeight);
  b.op("ChangeFullScreen", &FullScreen::ChangeFullScreen);
}

}  // namespace tapway
