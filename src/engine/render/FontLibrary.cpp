#include "engine/render/FontLibrary.h"

#include <SDL.h>

namespace eng {
namespace {

// The library's name as Debian (and every Linux system) installs SDL2_ttf.
constexpr const char* kSoname = "libSDL2_ttf-2.0.so.0";

template <class F>
void find(void* library, const char* name, F& fn, std::string& missing) {
  fn = reinterpret_cast<F>(SDL_LoadFunction(library, name));
  if (!fn && missing.empty()) missing = name;
}

struct Loaded {
  FontLibrary library;
  bool ok = false;
  std::string why;

  Loaded() {
    void* so = SDL_LoadObject(kSoname);
    if (!so) {
      why = SDL_GetError();
      return;
    }
    FontLibrary& f = library;
    std::string missing;
    find(so, "TTF_Init", f.init, missing);
    find(so, "TTF_Quit", f.quit, missing);
    find(so, "TTF_OpenFont", f.openFont, missing);
    find(so, "TTF_CloseFont", f.closeFont, missing);
    find(so, "TTF_SetFontWrappedAlign", f.setFontWrappedAlign, missing);
    find(so, "TTF_RenderUTF8_Blended_Wrapped", f.renderUtf8BlendedWrapped, missing);
    if (!missing.empty()) {
      why = std::string(kSoname) + " has no " + missing + " (too old a version)";
      SDL_UnloadObject(so);
      return;
    }
    ok = true;  // kept loaded for the rest of the run
  }
};

}  // namespace

const FontLibrary* FontLibrary::get(std::string* why) {
  static Loaded loaded;
  if (!loaded.ok && why) *why = loaded.why;
  return loaded.ok ? &loaded.library : nullptr;
}

}  // namespace eng
