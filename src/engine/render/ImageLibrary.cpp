#include "engine/render/ImageLibrary.h"

#include "engine/SharedLibrary.h"

namespace eng {
namespace {

// The library's name as Debian (and every Linux system) installs SDL2_image.
constexpr const char* kSoname = "libSDL2_image-2.0.so.0";

struct Loaded {
  ImageLibrary library;
  bool ok = false;
  std::string why;

  Loaded() {
    SharedLibrary so(kSoname);
    so.find("IMG_Load", library.load);
    so.find("IMG_SavePNG", library.savePng);
    ok = so.keep(why);
  }
};

}  // namespace

const ImageLibrary* ImageLibrary::get(std::string* why) {
  static Loaded loaded;
  if (!loaded.ok && why) *why = loaded.why;
  return loaded.ok ? &loaded.library : nullptr;
}

}  // namespace eng
