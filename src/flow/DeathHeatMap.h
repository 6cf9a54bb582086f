#pragma once
// Over the whole map shown after a death (the game-over panel's zoom-out),
// where this level's recent deaths happened: a mark on every tile where
// the runner died, the more deaths the larger and the brighter, with the
// count on it, so the spot that beats the player stands out. The marks are
// drawn in screen space at the tiles' places as the camera shows them, so
// they stay on the map while it zooms.
//
// The ramp runs from teal to yellow, lighter with every death, on a
// near-black plate: each step keeps 3:1 against the plate for every eye
// (tests/camera/PaletteTest.cpp), and the size carries the count too.
#include <string>
#include <vector>

#include "core/Statistics.h"
#include "engine/render/ScreenPainter.h"
#include "engine/ui/Graphic.h"

namespace tapway {

class DeathHeatMap : public eng::Graphic {
 public:
  static constexpr eng::Color kPlate{0x0b / 255.0f, 0x16 / 255.0f, 0x20 / 255.0f, 0.85f};
  static constexpr eng::Color kCold{0x21 / 255.0f, 0x91 / 255.0f, 0x8c / 255.0f, 1};
  static constexpr eng::Color kHot{0xfd / 255.0f, 0xe7 / 255.0f, 0x25 / 255.0f, 1};
  // The mark of a tile with `deaths` of the level's `most`.
  static eng::Color heat(int deaths, int most);

  // The level whose deaths are shown: the one the game-over panel is about
  // (the level the game would rebuild); 0 for none.
  int level() const;
  // Whether the marks are drawn now: the whole map is shown after a death.
  bool showing() const;

  void draw(eng::ScreenPainter& painter, const eng::Rect& rect, eng::Color tint) override;
  static void describe(eng::TypeBuilder<DeathHeatMap>& b);

 private:
  std::vector<eng::TextSlot> slots_;
  eng::TextSlot caption_;
};

}  // namespace tapway
