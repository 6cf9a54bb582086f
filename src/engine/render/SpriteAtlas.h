#pragma once
// Sprites as pictures for a window: each sprite's shapes are rasterised
// once, at the display's scale, into a page of a texture atlas, and drawn
// from then on as one textured quad (two triangles) instead of the dozens of
// triangles of its outline. A window's renderer pays per triangle (a
// software driver most of all); the offscreen image keeps drawing the
// shapes themselves, so headless pictures stay exact.
//
// The pictures hold the sprite's own colours with straight alpha; a sprite's
// tint is applied when it is drawn, as the quad's vertex colour, so tints
// and recolouring work as with the shapes. Pages are made as sprites are
// first drawn and freed with the renderer's target, or when the display's
// scale changes (then the sprites are drawn again at the new scale).
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/Math.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

struct Sprite;

class SpriteAtlas {
 public:
  // Where a sprite's picture sits: the page, its texture coordinates (0..1)
  // and the rect in sprite units it covers (its bounds and a margin).
  struct Entry {
    SDL_Texture* page = nullptr;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    Vec2 lo, hi;  // sprite units; v0 is at hi.y (the picture's top)
    float pixelsPerUnit = 0;  // logical pixels per unit it was made for
    int x = 0, y = 0, w = 0, h = 0;  // the picture's pixels on the page
    float asked = 0;  // the size it was last drawn at, when not the one made
    // The tint's colour made into the picture (0xrrggbb; white: none). The
    // quad's vertex colour applies the rest: the tint itself when white,
    // else only its alpha.
    std::uint32_t tint = 0xffffff;
    std::uint32_t askedTint = 0xffffff;  // the tint last asked of the untinted picture
  };

  SpriteAtlas() = default;
  ~SpriteAtlas();
  SpriteAtlas(const SpriteAtlas&) = delete;
  SpriteAtlas& operator=(const SpriteAtlas&) = delete;

  // The window's pixels per logical pixel (the display's scale). A change
  // frees every page. `exact`: pictures are made at the size they are drawn
  // at (once a sprite is drawn at a new size two frames running), for a
  // renderer that copies pixels one to one far faster than it scales them;
  // otherwise at the next power of two up, so a sprite that grows is rarely
  // made again.
  void setScale(SDL_Renderer* renderer, float displayScale, bool exact = false);
  // How many pixels of pictures may be made until the next call: making
  // them is spread over frames (a sprite waiting for its picture is drawn
  // as shapes meanwhile), so the first frame a player waits for costs what
  // it did without the atlas. One picture is always allowed when nothing
  // else was made since the call, so every sprite gets one in the end.
  void allowPixels(long pixels) {
    budget_ = pixels;
    madeSinceAllow_ = false;
  }
  // The sprite's picture for drawing it at `pixelsPerUnit` logical pixels
  // per sprite unit, rasterised on first use; null when it has no shapes,
  // it could not be made or it waits for its turn (the caller draws the
  // shapes then). With exact sizes a tint's colour that stays two frames
  // is made into a picture of its own (0xrrggbb), so it is copied without
  // a pass that multiplies every pixel; a changing one is applied to the
  // untinted picture.
  const Entry* find(const Sprite& sprite, float pixelsPerUnit, std::uint32_t tint = 0xffffff);
  // The same, made now whatever is left of the allowance (and leaving it
  // as it was): a picture made ahead, while nothing waits for it.
  const Entry* ready(const Sprite& sprite, float pixelsPerUnit, std::uint32_t tint = 0xffffff);
  // A small white block on a page: fills drawn from it (tinted by the vertex
  // colour) share the sprites' batch and the driver's one way of drawing
  // textured triangles. Null when no page could be made.
  const Entry* white();
  // Frees every page (the renderer they were made on is going).
  void clear();

  std::size_t pages() const { return pages_.size(); }

 private:
  struct Page {
    SDL_Texture* texture = nullptr;
    int w = 0, h = 0;
    int shelfX = 0, shelfY = 0, shelfH = 0;  // the shelf being filled
  };
  bool addPage(int w, int h);
  bool place(int w, int h, std::size_t& page, int& x, int& y);
  const Entry* find(const Sprite& sprite, float pixelsPerUnit, std::uint32_t tint, bool tintSteady);
  bool make(const Sprite& sprite, float logicalPixelsPerUnit, std::uint32_t tint, Entry& e);

  SDL_Renderer* renderer_ = nullptr;
  float displayScale_ = 0;
  bool exact_ = false;
  // Page pixels of pictures made again at another size: past a few pages'
  // worth (or past a number of pages), every page is let go and the
  // pictures are made afresh.
  long stale_ = 0;
  long budget_ = 0;
  bool madeSinceAllow_ = false;
  std::vector<Page> pages_;
  // By Sprite::serial, times 2^24, plus the tint made into it.
  std::unordered_map<std::uint64_t, Entry> entries_;
  Entry white_;
};

}  // namespace eng
