/*
 * Looks up the SDL_ttf functions by name at run time and hands them out as one table of pointers,
 * or nullptr when that did not succeed.
 */
#include "engine/render/FontLibrary.h"

#include "engine/SharedLibrary.h"

namespace eng {
namespace {

// The library's name as Debian (and every Linux system) installs SDL2_ttf.
constexpr const char* kSoname = "libSDL2_ttf-2.0.so.0";

struct Loaded {
  FontLibrary library;
  bool ok = false;
  std::string why;

  Loaded() {
    SharedLibrary so(kSoname);
    FontLibrary& f = library;
    so.find("TTF_Init", f.init);
    so.find("TTF_Quit", f.quit);
    so.find("TTF_OpenFont", f.openFont);
    so.find("TTF_CloseFont", f.closeFont);
    so.find("TTF_SetFontWrappedAlign", f.setFontWrappedAlign);
    so.find("TTF_RenderUTF8_Blended_Wrapped", f.renderUtf8BlendedWrapped);
    so.find("TTF_SizeUTF8", f.sizeUtf8);
    ok = so.keep(why);
  }
};

}  // namespace

const FontLibrary* FontLibrary::get(std::string* why) {
  // Built once, on the first call, even if several threads arrive together; a failed load is kept
  // too and not tried again.
  static Loaded loaded;
  if (!loaded.ok && why) *why = loaded.why;
  return loaded.ok ? &loaded.library : nullptr;
}

}  // namespace eng
