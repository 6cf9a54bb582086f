#include "flow/StatisticsPlot.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

namespace tapway {
namespace {

eng::Color times(eng::Color a, eng::Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Logical pixels: the labels' size (readable on a phone held at arm's
// length), the room under each chart for the level numbers and above it
// for the scale.
constexpr int kLabelSize = 24;
constexpr float kLabelRoom = 34;
constexpr float kGap = 24;
constexpr std::size_t kMinColumns = 10;

std::string secondsText(int steps) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", static_cast<double>(steps) / Statistics::kStepsPerSecond);
  return text;
}

}  // namespace

void StatisticsPlot::setLevels(int first, std::vector<LevelStats> levels) {
  first_ = first;
  levels_ = std::move(levels);
}

void StatisticsPlot::label(eng::ScreenPainter& painter, const std::string& text, const eng::Rect& rect,
                           eng::TextAlign align, eng::Color tint) {
  if (nextSlot_ == slots_.size()) slots_.emplace_back();
  eng::TextStyle style;
  style.size = kLabelSize;
  style.bold = true;
  style.align = align;
  painter.drawText(slots_[nextSlot_++], text, style, rect, times(kInk, tint));
}

void StatisticsPlot::draw(eng::ScreenPainter& painter, const eng::Rect& rect, eng::Color tint) {
  nextSlot_ = 0;
  painter.fillRect(rect, times(kGround, tint));
  const float chartH = (rect.h - kGap) / 2 - 2 * kLabelRoom;
  // A page of few levels keeps the bars of a full one, from the left.
  const float columns = static_cast<float>(std::max<std::size_t>(levels_.size(), kMinColumns));
  const float inset = 16;
  const float colW = (rect.w - 2 * inset) / columns;

  // Each chart: the scale's top value above it, the bars, the level
  // numbers under it.
  auto chart = [&](float top, int most, const std::string& mostText, auto&& bars) {
    label(painter, mostText, {rect.x + inset, top, rect.w - 2 * inset, kLabelRoom}, eng::TextAlign::Left, tint);
    const float base = top + kLabelRoom + chartH;
    painter.fillRect({rect.x + inset, base, rect.w - 2 * inset, 2}, times(kInk, tint));
    int labelled = first_ - 2;
    for (std::size_t i = 0; i < levels_.size(); ++i) {
      const float x = rect.x + inset + colW * static_cast<float>(i);
      bars(levels_[i], x, base, most);
      // The first, every fifth and the last level, two columns apart at
      // least so that neighbours' numbers never run together.
      const int n = first_ + static_cast<int>(i);
      const bool wanted = n == first_ || n % 5 == 0 || i + 1 == levels_.size();
      if (wanted && n - labelled >= 2) {
        label(painter, std::to_string(n), {x - colW, base + 4, colW * 3, kLabelRoom}, eng::TextAlign::Center, tint);
        labelled = n;
      }
    }
  };
  auto height = [&](std::int64_t v, int most) {
    return most > 0 ? chartH * static_cast<float>(v) / static_cast<float>(most) : 0.0f;
  };

  int attempts = 0, best = 0;
  for (const LevelStats& s : levels_) {
    attempts = std::max({attempts, s.attempts, s.deaths});
    best = std::max(best, s.bestSteps);
  }
  chart(rect.y, attempts, "Attempts and deaths, up to " + std::to_string(attempts), [&](const LevelStats& s, float x, float base, int most) {
    const float ha = height(s.attempts, most), hd = height(s.deaths, most);
    painter.fillRect({x + colW * 0.1f, base - ha, colW * 0.8f, ha}, times(kAttempts, tint));
    painter.fillRect({x + colW * 0.3f, base - hd, colW * 0.4f, hd}, times(kDeaths, tint));
  });
  chart(rect.y + rect.h / 2 + kGap / 2, best, best > 0 ? "Best time, up to " + secondsText(best) : "Best time: no finish yet",
        [&](const LevelStats& s, float x, float base, int most) {
          const float h = height(s.bestSteps, most);
          painter.fillRect({x + colW * 0.2f, base - h, colW * 0.6f, h}, times(kBestTime, tint));
        });
}

void StatisticsPlot::describe(eng::TypeBuilder<StatisticsPlot>& b) { b.inherit<eng::Graphic>(); }

}  // namespace tapway
