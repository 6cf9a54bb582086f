#pragma once
// SDL_ttf, loaded when the first text is drawn rather than with the program
// (it brings the font shaping libraries with it). A start that loads it
// with the program has them in place while the graphics driver loads, which
// makes the window come up later.
#include <SDL_ttf.h>

#include <string>

namespace eng {

struct FontLibrary {
  decltype(&::TTF_Init) init = nullptr;
  decltype(&::TTF_Quit) quit = nullptr;
  decltype(&::TTF_OpenFont) openFont = nullptr;
  decltype(&::TTF_CloseFont) closeFont = nullptr;
  decltype(&::TTF_SetFontWrappedAlign) setFontWrappedAlign = nullptr;
  decltype(&::TTF_RenderUTF8_Blended_Wrapped) renderUtf8BlendedWrapped = nullptr;
  decltype(&::TTF_SizeUTF8) sizeUtf8 = nullptr;

  // Loads the library the first time; nullptr, with the reason in `why`,
  // when it cannot be loaded (then every later call says the same).
  static const FontLibrary* get(std::string* why = nullptr);
};

}  // namespace eng
