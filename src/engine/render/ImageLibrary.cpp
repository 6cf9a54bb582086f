#include "engine/render/ImageLibrary.h"

#include <SDL.h>

namespace eng {
namespace {

// The library's name as Debian (and every Linux system) installs SDL2_image.
constexpr const char* kSoname = "libSDL2_image-2.0.so.0";

struct Loaded {
  ImageLibrary library;
  bool ok = false;
  std::string why;

  Loaded() {
    void* so = SDL_LoadObject(kSoname);
    if (!so) {
      why = SDL_GetError();
      return;
    }
    library.load = reinterpret_cast<decltype(library.load)>(SDL_LoadFunction(so, "IMG_Load"));
    library.savePng = reinterpret_cast<decltype(library.savePng)>(SDL_LoadFunction(so, "IMG_SavePNG"));
    if (!library.load || !library.savePng) {
      why = std::string(kSoname) + " has no " + (library.load ? "IMG_SavePNG" : "IMG_Load") + " (too old a version)";
      SDL_UnloadObject(so);
      return;
    }
    ok = true;  // kept loaded for the rest of the run
  }
};

}  // namespace

const ImageLibrary* ImageLibrary::get(std::string* why) {
  static Loaded loaded;
  if (!loaded.ok && why) *why = loaded.why;
  return loaded.ok ? &loaded.library : nullptr;
}

}  // namespace eng
