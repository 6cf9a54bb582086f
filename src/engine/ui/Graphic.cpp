/*
 * Draws the two kinds of graphic: an Image works out where its sprite lands in the rect, a Text
 * turns its alignment and font fields into a TextStyle. Both multiply their own colour by the
 * caller's tint just before painting, so a tint never changes the stored colour.
 */
#include "engine/ui/Graphic.h"

namespace eng {
namespace {
Color tinted(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }
}  // namespace

void Graphic::describe(TypeBuilder<Graphic>& b) {
  b.field("color", &Graphic::color_);
  b.field("raycastTarget", &Graphic::raycastTarget_);
}

void Image::describe(TypeBuilder<Image>& b) {
  b.inherit<Graphic>();
  b.field("sprite", &Image::sprite_);
  b.field("preserveAspect", &Image::preserveAspect_);
}

void Image::draw(ScreenPainter& r, const Rect& rect, Color tint) {
  const Color c = tinted(color_, tint);
  // Without a sprite the whole rect is filled, and preserveAspect plays no part.
  if (!sprite_) {
    r.fillRect(rect, c);
    return;
  }
  const Vec2 lo = sprite_->boxMin, hi = sprite_->boxMax;
  const float bw = hi.x - lo.x, bh = hi.y - lo.y;
  // An empty box would divide by zero below. Written as a negation, the test turns away NaN sizes
  // too.
  if (!(bw > 0 && bh > 0)) return;
  Rect target = rect;
  if (preserveAspect_) {
    // The smaller ratio makes both sides fit. A 100 x 50 box in a 200 x 200 rect gets s = min(2,
    // 4) = 2, so it is drawn 200 x 100 with 50 free above and below.
    const float s = std::min(rect.w / bw, rect.h / bh);
    target.w = bw * s;
    target.h = bh * s;
    target.x = rect.x + (rect.w - target.w) * 0.5f;
    target.y = rect.y + (rect.h - target.h) * 0.5f;
  }
  // The sprite's box onto the rect; sprite y is up, the screen's down.
  Affine2 a;
  a.ex = {target.w / bw, 0};
  a.ey = {0, -target.h / bh};
  // The origin is chosen so that lo.y lands on the target's bottom edge and hi.y on its top edge.
  a.origin = {target.x - lo.x * a.ex.x, target.y + target.h - lo.y * a.ey.y};
  r.drawSprite(*sprite_, a, c);
}

const std::array<std::string_view, 12>& enumNames(TextAnchor) {
  // These stand in the order of the TextAnchor enumerators; a new enumerator needs its name at the
  // same position and a larger array size here and in the header.
  static const std::array<std::string_view, 12> names = {"Center",      "Left",       "Right",       "UpperLeft",
                                                         "UpperCenter", "UpperRight", "MiddleLeft",  "MiddleCenter",
                                                         "MiddleRight", "LowerLeft",  "LowerCenter", "LowerRight"};
  return names;
}

void Text::describe(TypeBuilder<Text>& b) {
  b.inherit<Graphic>();
  b.field("text", &Text::text_);
  b.field("fontSize", &Text::fontSize_);
  b.field("alignment", &Text::alignment_);
  b.field("bold", &Text::bold_);
}

void Text::draw(ScreenPainter& r, const Rect& rect, Color tint) {
  TextStyle style;
  style.size = fontSize_;
  style.bold = bold_;
  // Left, Right and Center share their cases with the Middle names, so either spelling gives the
  // same style.
  switch (alignment_) {
    case TextAnchor::Left:
    case TextAnchor::MiddleLeft:
      style.align = TextAlign::Left;
      style.valign = TextVAlign::Middle;
      break;
    case TextAnchor::Right:
    case TextAnchor::MiddleRight:
      style.align = TextAlign::Right;
      style.valign = TextVAlign::Middle;
      break;
    case TextAnchor::Center:
    case TextAnchor::MiddleCenter:
      style.align = TextAlign::Center;
      style.valign = TextVAlign::Middle;
      break;
    case TextAnchor::UpperLeft:
      style.align = TextAlign::Left;
      style.valign = TextVAlign::Top;
      break;
    case TextAnchor::UpperCenter:
      style.align = TextAlign::Center;
      style.valign = TextVAlign::Top;
      break;
    case TextAnchor::UpperRight:
      style.align = TextAlign::Right;
      style.valign = TextVAlign::Top;
      break;
    case TextAnchor::LowerLeft:
      style.align = TextAlign::Left;
      style.valign = TextVAlign::Bottom;
      break;
    case TextAnchor::LowerCenter:
      style.align = TextAlign::Center;
      style.valign = TextVAlign::Bottom;
      break;
    case TextAnchor::LowerRight:
      style.align = TextAlign::Right;
      style.valign = TextVAlign::Bottom;
      break;
  }
  r.drawText(slot_, text_, style, rect, tinted(color_, tint));
}

}  // namespace eng
