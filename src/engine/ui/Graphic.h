#pragma once
// What a UI object shows: a filled rect or sprite (Image), or a label (Text).
// Both are raycast targets by default: the topmost one under the pointer is
// what a press lands on.
//
// "Image": "color" (default white), "sprite" (optional; fitted to the rect),
//          "preserveAspect" (keep the sprite's proportions, centred),
//          "raycastTarget" (default true).
// "Text":  "text", "fontSize" (logical pixels, default 14), "color",
//          "alignment" (Center, Left, Right, or UpperLeft, UpperCenter,
//          UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft,
//          LowerCenter, LowerRight; the short names are vertically centred),
//          "bold", "raycastTarget" (default true). The label wraps at its
//          rect's width; lines end at "\n". The font is DejaVu Sans.
#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/TypeRegistry.h"
#include "engine/render/Geometry.h"
#include "engine/render/ScreenPainter.h"
#include "engine/render/Sprite.h"

namespace eng {

class Graphic : public Component {
 public:
  static void describe(TypeBuilder<Graphic>& b);
  Color color() const { return color_; }
  void setColor(Color c) { color_ = c; }
  bool raycastTarget() const { return raycastTarget_; }
  void setRaycastTarget(bool on) { raycastTarget_ = on; }
  // Draws into `rect` (logical pixels, origin top-left); `tint` multiplies
  // the colour (a button's disabled look).
  virtual void draw(ScreenPainter& painter, const Rect& rect, Color tint) = 0;

 protected:
  Color color_;
  bool raycastTarget_ = true;
};

class Image : public Graphic {
 public:
  static void describe(TypeBuilder<Image>& b);
  const std::shared_ptr<const Sprite>& sprite() const { return sprite_; }
  void setSprite(std::shared_ptr<const Sprite> s) { sprite_ = std::move(s); }
  void draw(ScreenPainter& painter, const Rect& rect, Color tint) override;

 private:
  std::shared_ptr<const Sprite> sprite_;
  bool preserveAspect_ = false;
};

enum class TextAnchor {
  Center,
  Left,
  Right,
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight,
};
const std::array<std::string_view, 12>& enumNames(TextAnchor);

class Text : public Graphic {
 public:
  Text() { color_ = {50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1}; }
  static void describe(TypeBuilder<Text>& b);
  const std::string& text() const { return text_; }
  void setText(std::string t) { text_ = std::move(t); }
  int fontSize() const { return fontSize_; }
  void setFontSize(int size) { fontSize_ = size; }
  bool bold() const { return bold_; }
  void setBold(bool on) { bold_ = on; }
  TextAnchor alignment() const { return alignment_; }
  void setAlignment(TextAnchor a) { alignment_ = a; }
  void draw(ScreenPainter& painter, const Rect& rect, Color tint) override;

 private:
  std::string text_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::Center;
  bool bold_ = false;
  TextSlot slot_;
};

}  // namespace eng
