// The engine's PNG writer: what it writes decodes (through SDL_image's own
// reader) to exactly the captured pixels, whatever the size and however the
// picture is cut into strips.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/render/PngWriter.h"
#include "engine/render/Renderer.h"

namespace {

// Flat bands, a checker and some noise: runs that compress, edges between
// rows that the "Up" filter sees, and bytes that wrap around when subtracted.
eng::FrameImage picture(int w, int h) {
  eng::FrameImage img;
  img.width = w;
  img.height = h;
  img.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  unsigned noise = 12345;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = &img.pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) + x) * 4];
      noise = noise * 1103515245u + 12345u;
      p[0] = static_cast<std::uint8_t>((y / 7) * 40);
      p[1] = static_cast<std::uint8_t>(((x / 5 + y / 5) % 2) ? 250 : 3);
      p[2] = static_cast<std::uint8_t>(x % 13 == 0 ? noise >> 24 : 128);
      p[3] = 255;
    }
  return img;
}

struct Case {
  int w, h;
  unsigned threads;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.w << "x" << c.h << " on " << c.threads << " threads"; }

class PngWriterTest : public ::testing::TestWithParam<Case> {};

TEST_P(PngWriterTest, DecodesToTheSamePixels) {
  const Case c = GetParam();
  const eng::FrameImage img = picture(c.w, c.h);
  std::vector<std::uint8_t> png = eng::encodePng(img, c.threads);
  ASSERT_FALSE(png.empty());

  SDL_RWops* rw = SDL_RWFromConstMem(png.data(), static_cast<int>(png.size()));
  SDL_Surface* loaded = IMG_Load_RW(rw, 1);
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);  // bytes R, G, B, A
  SDL_FreeSurface(loaded);
  ASSERT_NE(rgba, nullptr);
  ASSERT_EQ(rgba->w, c.w);
  ASSERT_EQ(rgba->h, c.h);
  int wrong = 0;
  for (int y = 0; y < c.h; ++y) {
    const auto* row = static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::ptrdiff_t>(y) * rgba->pitch;
    wrong += std::memcmp(row, &img.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(c.w) * 4],
                         static_cast<std::size_t>(c.w) * 4) != 0;
  }
  SDL_FreeSurface(rgba);
  EXPECT_EQ(wrong, 0) << "rows that differ";
}

INSTANTIATE_TEST_SUITE_P(Sizes, PngWriterTest,
                         ::testing::Values(Case{1, 1, 0},       // one pixel
                                           Case{37, 63, 8},     // fewer rows than one strip
                                           Case{720, 1280, 1},  // the headless screen, one strip
                                           Case{720, 1280, 3},  // strips of unequal length
                                           Case{1080, 1920, 0}  // a phone's screen, a strip per core
                                           ));

TEST(PngWriter, AnEmptyPictureGivesNoFile) { EXPECT_TRUE(eng::encodePng(eng::FrameImage{}).empty()); }

}  // namespace
