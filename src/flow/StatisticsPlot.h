#pragma once
// The statistics screen's two charts, one above the other in the plot's
// rect: attempts and deaths per level (a wide light bar for the attempts
// with the deaths as a narrower bar inside it, so the two are told apart by
// shape as well as colour), and the best time of each finished level. Up
// to one page of levels side by side, numbered every fifth under the bars.
//
// The colours keep 3:1 against the plot's ground, and the deaths against
// the attempts, for every eye (tests/camera/PaletteTest.cpp checks them).
#include <vector>

#include "core/Statistics.h"
#include "engine/render/ScreenPainter.h"
#include "engine/ui/Graphic.h"

namespace tapway {

class StatisticsPlot : public eng::Graphic {
 public:
  static constexpr eng::Color kGround{0x0b / 255.0f, 0x16 / 255.0f, 0x20 / 255.0f, 1};
  static constexpr eng::Color kAttempts{0x2f / 255.0f, 0x77 / 255.0f, 0xa8 / 255.0f, 1};
  static constexpr eng::Color kDeaths{0xf0 / 255.0f, 0xe4 / 255.0f, 0x42 / 255.0f, 1};
  static constexpr eng::Color kBestTime{0x56 / 255.0f, 0xb4 / 255.0f, 0xe9 / 255.0f, 1};
  static constexpr eng::Color kInk{1, 1, 1, 0.85f};

  // The levels shown: `first` and those after it, one entry each.
  void setLevels(int first, std::vector<LevelStats> levels);
  int first() const { return first_; }
  const std::vector<LevelStats>& levels() const { return levels_; }

  void draw(eng::ScreenPainter& painter, const eng::Rect& rect, eng::Color tint) override;
  static void describe(eng::TypeBuilder<StatisticsPlot>& b);

 private:
  void label(eng::ScreenPainter& painter, const std::string& text, const eng::Rect& rect, eng::TextAlign align,
             eng::Color tint);

  int first_ = 1;
  std::vector<LevelStats> levels_;
  std::vector<eng::TextSlot> slots_;  // one per label drawn, in drawing order
  std::size_t nextSlot_ = 0;
};

}  // namespace tapway
