#pragma once
// SDL_image, loaded when a sprite first reads a PNG or a screenshot is
// written rather than with the program: the game's own sprites are vector
// shapes, and the library brings a dozen image format libraries with it.
#include <SDL_image.h>

#include <string>

namespace eng {

struct ImageLibrary {
  decltype(&::IMG_Load) load = nullptr;
  decltype(&::IMG_SavePNG) savePng = nullptr;

  // Loads the library the first time; nullptr, with the reason in `why`,
  // when it cannot be loaded (then every later call says the same).
  static const ImageLibrary* get(std::string* why = nullptr);
};

}  // namespace eng
