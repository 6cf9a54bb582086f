/*
 * Switches between windowed and full screen by changing plain fields, recording each call, repeats
 * included.
 */
#include "engine/HeadlessDisplay.h"

namespace eng {

void HeadlessDisplay::setWindowed(int width, int height) {
  fullScreen_ = false;
  size_ = {width, height};
  requests_.push_back({false, size_});
}

void HeadlessDisplay::setFullScreen() {
  fullScreen_ = true;
  requests_.push_back({true, desktop_});
}

}  // namespace eng
