#pragma once
// Screen geometry shared by the renderer and the UI: the portrait logical
// screen, rectangles in logical pixels, the 2D affine map a sprite is drawn
// with, and the letterbox that fits the logical screen into a window.
#include <algorithm>

#include "engine/Math.h"

namespace eng {

// The game is laid out for a 9:16 portrait phone screen. Everything on screen
// (sprites, UI, pointer events) is in these logical pixels; the window shows
// them scaled and letterboxed.
inline constexpr int kLogicalWidth = 720;
inline constexpr int kLogicalHeight = 1280;

// An axis-aligned rectangle in logical pixels, origin top-left, y down (the
// same space as Input's pointer events).
struct Rect {
  float x = 0, y = 0, w = 0, h = 0;
  constexpr bool operator==(const Rect&) const = default;
  constexpr Vec2 center() const { return {x + w * 0.5f, y + h * 0.5f}; }
  // Left and top edges inside, right and bottom edges outside, so two rects
  // that touch never both claim a pixel.
  constexpr bool contains(Vec2 p) const { return p.x >= x && p.x < x + w && p.y >= y && p.y < y + h; }
  constexpr bool overlaps(const Rect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

// screen = origin + ex * v.x + ey * v.y: where a point v of a sprite (world
// units around its pivot, y up) lands in logical pixels.
struct Affine2 {
  Vec2 origin;
  Vec2 ex{1, 0};
  Vec2 ey{0, 1};
  constexpr Vec2 apply(Vec2 v) const {
    return {origin.x + ex.x * v.x + ey.x * v.y, origin.y + ex.y * v.x + ey.y * v.y};
  }
};

// How the logical screen sits in a window of `windowW` x `windowH` pixels:
// scaled uniformly as large as fits and centred, with black bars on the two
// sides that are left over. Mirrors SDL_RenderSetLogicalSize exactly (the
// same floor on the scaled size and the same halving of the leftover), so
// touch positions the window reports in its own pixels can be brought back to
// logical pixels the way SDL maps mouse positions.
struct Letterbox {
  float scale = 1;                                          // window pixels per logical pixel
  int x = 0, y = 0, w = kLogicalWidth, h = kLogicalHeight;  // game area, window pixels

  static Letterbox fit(int windowW, int windowH);
  // A window pixel position as logical pixels (outside the game area it
  // falls outside 0..720 x 0..1280).
  Vec2 toLogical(Vec2 windowPixel) const {
    return {(windowPixel.x - static_cast<float>(x)) / scale, (windowPixel.y - static_cast<float>(y)) / scale};
  }
};

inline Letterbox Letterbox::fit(int windowW, int windowH) {
  Letterbox lb;
  if (windowW <= 0 || windowH <= 0) return lb;
  const float want = static_cast<float>(kLogicalWidth) / kLogicalHeight;
  const float real = static_cast<float>(windowW) / static_cast<float>(windowH);
  if (std::abs(want - real) < 0.0001f) {
    lb.scale = static_cast<float>(windowW) / kLogicalWidth;
    lb.x = lb.y = 0;
    lb.w = windowW;
    lb.h = windowH;
  } else if (want > real) {
    // The window is taller than 9:16: bars above and below.
    lb.scale = static_cast<float>(windowW) / kLogicalWidth;
    lb.w = windowW;
    lb.h = static_cast<int>(std::floor(kLogicalHeight * lb.scale));
    lb.x = 0;
    lb.y = (windowH - lb.h) / 2;
  } else {
    // Wider (a desktop monitor): bars left and right.
    lb.scale = static_cast<float>(windowH) / kLogicalHeight;
    lb.h = windowH;
    lb.w = static_cast<int>(std::floor(kLogicalWidth * lb.scale));
    lb.y = 0;
    lb.x = (windowW - lb.w) / 2;
  }
  return lb;
}

}  // namespace eng
