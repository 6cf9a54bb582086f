/*
 * Measures text with SDL_ttf, loaded at run time through function pointers whose types come from
 * its header. The first get() loads the library and finds the fonts; later calls repeat its
 * outcome, be it the one shared object or the failure. Fonts are then opened on demand by size and
 * weight and kept.
 */
#include "support/TextMeasure.h"

#include <SDL_ttf.h>

#include <filesystem>
#include <map>
#include <memory>
#include <utility>

#include "engine/SharedLibrary.h"
#include "support/TestEngine.h"

namespace tapway::test {

struct TextMeasure::Impl {
  decltype(&::TTF_Init) init = nullptr;
  decltype(&::TTF_OpenFont) openFont = nullptr;
  decltype(&::TTF_SizeUTF8) sizeUtf8 = nullptr;
  decltype(&::TTF_FontLineSkip) lineSkip = nullptr;
  decltype(&::TTF_RenderUTF8_Blended_Wrapped) renderWrapped = nullptr;
  TTF_Font* font(int size, bool bold) {
    // A reference into the map, so the opened font is stored in place. A failed open leaves null
    // there, and the next call tries again.
    TTF_Font*& f = fonts[{size, bold}];
    if (!f) f = openFont(files[bold ? 1 : 0].string().c_str(), size);
    return f;
  }
  std::filesystem::path files[2];  // regular, bold
  std::map<std::pair<int, bool>, TTF_Font*> fonts;
};

TextMeasure* TextMeasure::get(std::string* why) {
  // Static like the result, so later callers also get the reason for a failure that happened only
  // once.
  static std::string failed;
  static TextMeasure* measure = []() -> TextMeasure* {
    static eng::SharedLibrary so("libSDL2_ttf-2.0.so.0");
    auto impl = std::make_unique<Impl>();
    so.find("TTF_Init", impl->init);
    so.find("TTF_OpenFont", impl->openFont);
    so.find("TTF_SizeUTF8", impl->sizeUtf8);
    so.find("TTF_FontLineSkip", impl->lineSkip);
    so.find("TTF_RenderUTF8_Blended_Wrapped", impl->renderWrapped);
    if (!so.keep(failed)) return nullptr;
    if (impl->init() != 0) {
      failed = "SDL_ttf did not start";
      return nullptr;
    }
    const char* names[2] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf"};
    const std::filesystem::path dirs[] = {assetsDir() / "Fonts", "/usr/share/fonts/truetype/dejavu",
                                          "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF"};
    // The first folder that has a file wins. Regular and bold are looked up separately and may
    // come from different folders.
    for (int i = 0; i < 2; ++i)
      for (const auto& dir : dirs)
        if (impl->files[i].empty() && std::filesystem::is_regular_file(dir / names[i])) impl->files[i] = dir / names[i];
    if (impl->files[0].empty() || impl->files[1].empty()) {
      failed = "the DejaVu fonts are not installed (fonts-dejavu-core)";
      return nullptr;
    }
    auto* m = new TextMeasure;  // lives for the run, as the library does
    // Ownership is given up only here; on the early returns above, unique_ptr frees the Impl.
    m->impl_ = impl.release();
    return m;
  }();
  if (!measure && why) *why = failed;
  return measure;
}

int TextMeasure::width(const std::string& text, int size, bool bold) {
  TTF_Font* font = impl_->font(size, bold);
  int w = 0, h = 0;
  if (!font || impl_->sizeUtf8(font, text.c_str(), &w, &h) != 0) return -1;
  return w;
}

int TextMeasure::lines(const std::string& text, int size, bool bold, int wrap) {
  TTF_Font* font = impl_->font(size, bold);
  if (!font) return -1;
  SDL_Surface* s = impl_->renderWrapped(font, text.c_str(), SDL_Color{255, 255, 255, 255}, static_cast<Uint32>(wrap));
  if (!s) return -1;
  const int skip = impl_->lineSkip(font);
  // Rounds to the nearest line: with a skip of 20, a surface 38 high gives (38 + 10) / 20 = 2,
  // where plain division would give 1.
  const int n = (s->h + skip / 2) / skip;
  SDL_FreeSurface(s);
  return n;
}

}  // namespace tapway::test
