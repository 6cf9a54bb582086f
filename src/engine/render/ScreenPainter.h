#pragma once
// What is drawn over the world goes through this: flat rectangles, sprites and
// text in the logical screen's pixels (origin top-left). The renderer is the
// painter; it hands itself to its overlay (ScreenOverlay.h) while a frame is
// drawn, so the UI draws without knowing the renderer.
#include <cstdint>
#include <string>

#include "engine/Math.h"
#include "engine/render/Geometry.h"

namespace eng {

struct Sprite;

enum class TextAlign { Left, Center, Right };
enum class TextVAlign { Top, Middle, Bottom };

struct TextStyle {
  int size = 14;  // logical pixels
  bool bold = false;
  TextAlign align = TextAlign::Center;
  TextVAlign valign = TextVAlign::Middle;
  bool operator==(const TextStyle&) const = default;
};

// A label's handle on its rendered text. The renderer keeps one texture per
// (text, size, weight, wrap width, alignment) and re-renders only when one of
// them changes; the colour is applied when drawing, so fading a label costs
// nothing (a window drawn by SDL's software renderer makes a colour that
// stays two frames into a texture of its own: it copies that faster than
// it multiplies every pixel by a colour). A label keeps the slot so that an unchanged text is found without
// even a lookup.
struct TextTexture;
struct TextSlot {
  std::uint64_t epoch = 0;
  TextTexture* entry = nullptr;
  std::string text;
  TextStyle style;
  int wrap = 0;
  // The colour made into the texture (0xrrggbb; white: applied when
  // drawing), and the one asked the frame before.
  std::uint32_t colour = 0xffffff;
  std::uint32_t askedColour = 0xffffff;
};

class ScreenPainter {
 public:
  virtual void fillRect(const Rect& rect, Color color) = 0;
  // `toScreen` maps the sprite's own units to logical pixels; `tint`
  // multiplies every colour.
  virtual void drawSprite(const Sprite& sprite, const Affine2& toScreen, Color tint) = 0;
  // Draws `text` aligned in `rect`, wrapped at the rect's width. Throws when
  // the font files cannot be found.
  virtual void drawText(TextSlot& slot, const std::string& text, const TextStyle& style, const Rect& rect,
                        Color color) = 0;

 protected:
  ~ScreenPainter() = default;
};

}  // namespace eng
