#include "engine/render/SpriteAtlas.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/Log.h"
#include "engine/render/Sprite.h"

namespace eng {
namespace {

// A page is 512 x 512 pixels (1 MiB): most of the game's sprites share a
// few; a picture bigger than a quarter page gets a texture of its own size
// (up to kLargest on a side, bigger ones are drawn smaller), so no page
// holds mostly nothing.
constexpr int kPageSize = 512;
constexpr int kOwnPage = kPageSize / 2;
constexpr int kLargest = 2048;
// Transparent pixels around every picture, so that filtering at its edge
// never reaches a neighbour.
constexpr int kPad = 2;
// Past this many pixels of pages (16 MiB: 16 shared pages, or a few
// pictures of their own, which may be up to 2048 x 2048), every page is let
// go and the pictures made afresh; pictures of sizes and tints no longer
// drawn pile up otherwise.
constexpr long kMostPagePixels = 16L * kPageSize * kPageSize;

// The software renderer blends into a transparent picture with its colours
// multiplied by their alpha; the quad is blended with straight alpha, so
// the colours are divided back. Fully transparent pixels take the colour of
// a drawn neighbour: filtering at an edge then fades the sprite's own colour
// out rather than darkening it.
void toStraightAlpha(SDL_Surface& s) {
  auto* px = static_cast<std::uint8_t*>(s.pixels);
  const int w = s.w, h = s.h, pitch = s.pitch;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = px + y * pitch + x * 4;
      const int a = p[3];
      if (a == 0 || a == 255) continue;
      for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::min(255, (p[c] * 255 + a / 2) / a));
    }
  }
  std::vector<std::uint8_t> alpha(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) alpha[static_cast<std::size_t>(y * w + x)] = px[y * pitch + x * 4 + 3];
  const int dx[4] = {1, -1, 0, 0}, dy[4] = {0, 0, 1, -1};
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      if (alpha[static_cast<std::size_t>(y * w + x)] != 0) continue;
      for (int k = 0; k < 4; ++k) {
        const int nx = x + dx[k], ny = y + dy[k];
        if (nx < 0 || ny < 0 || nx >= w || ny >= h || alpha[static_cast<std::size_t>(ny * w + nx)] == 0) continue;
        std::copy_n(px + ny * pitch + nx * 4, 3, px + y * pitch + x * 4);
        break;
      }
    }
  }
}

}  // namespace

SpriteAtlas::~SpriteAtlas() { clear(); }

void SpriteAtlas::clear() {
  for (Page& p : pages_) SDL_DestroyTexture(p.texture);
  pages_.clear();
  entries_.clear();
  white_ = {};
  stale_ = 0;
}

const SpriteAtlas::Entry* SpriteAtlas::white() {
  if (white_.page) return &white_;
  if (!renderer_) return nullptr;
  constexpr int kSide = 4;
  std::size_t page = 0;
  int x = 0, y = 0;
  if (!place(kSide, kSide, page, x, y)) return nullptr;
  const std::vector<std::uint32_t> pixels(kSide * kSide, 0xffffffffu);
  const SDL_Rect at{x, y, kSide, kSide};
  if (SDL_UpdateTexture(pages_[page].texture, &at, pixels.data(), kSide * 4) != 0) return nullptr;
  // Every corner samples the block's middle.
  const float u = (static_cast<float>(x) + kSide * 0.5f) / static_cast<float>(pages_[page].w);
  const float v = (static_cast<float>(y) + kSide * 0.5f) / static_cast<float>(pages_[page].h);
  white_.page = pages_[page].texture;
  white_.u0 = white_.u1 = u;
  white_.v0 = white_.v1 = v;
  return &white_;
}

void SpriteAtlas::setScale(SDL_Renderer* renderer, float displayScale, bool exact) {
  if (renderer == renderer_ && std::abs(displayScale - displayScale_) < 1e-3f && exact == exact_) {
    long pagePixels = 0;
    for (const Page& p : pages_) pagePixels += static_cast<long>(p.w) * p.h;
    if (stale_ > 4L * kPageSize * kPageSize || pagePixels > kMostPagePixels) clear();
    return;
  }
  clear();
  renderer_ = renderer;
  displayScale_ = displayScale;
  exact_ = exact;
}

bool SpriteAtlas::addPage(int w, int h) {
  // The format of SDL's software blitters' fast paths (and GL's own).
  SDL_Texture* t = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  if (!t) {
    base::log::warning(std::string("no sprite atlas page: ") + SDL_GetError());
    return false;
  }
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  // Pictures are drawn at about the size they were made at.
  SDL_SetTextureScaleMode(t, SDL_ScaleModeNearest);
  pages_.push_back({t, w, h, 0, 0, 0});
  return true;
}

bool SpriteAtlas::place(int w, int h, std::size_t& page, int& x, int& y) {
  x = y = 0;
  if (w > kOwnPage || h > kOwnPage) {
    if (!addPage(w, h)) return false;
    Page& p = pages_.back();
    p.shelfY = h;  // full
    page = pages_.size() - 1;
    return true;
  }
  for (std::size_t i = 0; i <= pages_.size(); ++i) {
    if (i == pages_.size() && !addPage(kPageSize, kPageSize)) return false;
    Page& p = pages_[i];
    if (p.w != kPageSize) continue;  // a picture's own
    if (p.shelfX + w > p.w) {  // the next shelf
      p.shelfY += p.shelfH;
      p.shelfX = 0;
      p.shelfH = 0;
    }
    if (p.shelfY + h > p.h) continue;
    page = i;
    x = p.shelfX;
    y = p.shelfY;
    p.shelfX += w;
    p.shelfH = std::max(p.shelfH, h);
    return true;
  }
  return false;
}

const SpriteAtlas::Entry* SpriteAtlas::find(const Sprite& sprite, float pixelsPerUnit, std::uint32_t tint) {
  return find(sprite, pixelsPerUnit, exact_ ? tint : 0xffffff, false);
}

const SpriteAtlas::Entry* SpriteAtlas::ready(const Sprite& sprite, float pixelsPerUnit, std::uint32_t tint) {
  const long budget = budget_;
  const bool made = madeSinceAllow_;
  budget_ = std::numeric_limits<long>::max();
  const Entry* e = find(sprite, pixelsPerUnit, tint);
  budget_ = budget;
  madeSinceAllow_ = made;
  return e;
}

const SpriteAtlas::Entry* SpriteAtlas::find(const Sprite& sprite, float pixelsPerUnit, std::uint32_t tint,
                                            bool tintSteady) {
  if (sprite.indices.empty() || !renderer_ || !(pixelsPerUnit > 0)) return nullptr;
  const std::uint64_t base = sprite.serial << 24 | 0xffffff;
  if (tint != 0xffffff && !tintSteady) {
    auto own = entries_.find(base - 0xffffff + tint);
    auto plain = entries_.find(base);
    if (own != entries_.end() && own->second.page &&
        std::abs(own->second.pixelsPerUnit - pixelsPerUnit) <= pixelsPerUnit * 1e-3f)
      return &own->second;
    // The untinted picture first; a tint that stays gets its own after it.
    if (plain == entries_.end() || !plain->second.page || plain->second.askedTint != tint ||
        std::abs(plain->second.pixelsPerUnit - pixelsPerUnit) > pixelsPerUnit * 1e-3f) {
      const Entry* e = find(sprite, pixelsPerUnit);
      if (e) entries_[base].askedTint = tint;
      return e;
    }
    // Made now, or the untinted one while it waits for its turn (the
    // entry, not the iterator: the find below may add entries and rehash).
    const Entry* plainEntry = &plain->second;
    const Entry* made = find(sprite, pixelsPerUnit, tint, true);
    return made ? made : plainEntry;
  }
  const std::uint64_t key = base - 0xffffff + tint;
  auto it = entries_.find(key);
  // Up to the next power of two, at least 16 pixels per unit.
  float wanted = std::exp2(std::ceil(std::log2(std::max(pixelsPerUnit, 16.0f))));
  if (exact_ && it != entries_.end() && it->second.page) {
    Entry& e = it->second;
    // The same size within a thousandth: a pixel in a thousand wide.
    if (std::abs(e.pixelsPerUnit - pixelsPerUnit) <= pixelsPerUnit * 1e-3f) {
      e.asked = 0;
      return &e;
    }
    // A size on its way somewhere (a zoom, a button's pulse) is drawn from
    // the picture there is, or one made bigger as above when it outgrows
    // that; a size that stays gets a picture of its own.
    const bool steady = std::abs(e.asked - pixelsPerUnit) <= pixelsPerUnit * 1e-3f;
    e.asked = pixelsPerUnit;
    if (steady) {
      wanted = pixelsPerUnit;
    } else if (e.pixelsPerUnit >= pixelsPerUnit) {
      return &e;
    }
  } else if (exact_ && it == entries_.end()) {
    wanted = pixelsPerUnit;
  } else if (it != entries_.end() && (!it->second.page || it->second.pixelsPerUnit >= wanted)) {
    return it->second.page ? &it->second : nullptr;
  }
  const Entry* had = it != entries_.end() && it->second.page ? &it->second : nullptr;
  {
    // Its turn: within this frame's allowance, or the first of the frame.
    const Vec2 size = sprite.boundsMax - sprite.boundsMin;
    const float side = wanted * displayScale_;
    const long pixels = static_cast<long>(std::min(size.x * side, static_cast<float>(kLargest)) *
                                          std::min(size.y * side, static_cast<float>(kLargest)));
    if (pixels > budget_ && (madeSinceAllow_ || budget_ <= 0)) return had;
    budget_ -= pixels;
    madeSinceAllow_ = true;
  }
  if (it == entries_.end()) it = entries_.emplace(key, Entry{}).first;
  Entry& e = it->second;
  if (e.page) {
    // Drawn at another size than before: keep the old picture unless a new one is made.
    Entry old = e;
    e = {};
    if (!make(sprite, wanted, tint, e)) {
      e = old;
      e.asked = 0;
    } else {
      stale_ += static_cast<long>(old.w) * old.h;
    }
    return &e;
  }
  return make(sprite, wanted, tint, e) ? &e : nullptr;
}

bool SpriteAtlas::make(const Sprite& sprite, float logicalPixelsPerUnit, std::uint32_t tint, Entry& e) {
  const Vec2 size = sprite.boundsMax - sprite.boundsMin;
  float ppu = logicalPixelsPerUnit * displayScale_;
  const float room = kLargest - 2 * kPad;
  if (size.x * ppu > room) ppu = room / size.x;
  if (size.y * ppu > room) ppu = room / size.y;
  const int w = static_cast<int>(std::ceil(size.x * ppu)) + 2 * kPad;
  const int h = static_cast<int>(std::ceil(size.y * ppu)) + 2 * kPad;
  std::size_t page = 0;
  int px = 0, py = 0;
  if (!place(w, h, page, px, py)) return false;

  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* raster = s ? SDL_CreateSoftwareRenderer(s) : nullptr;
  if (!raster) {
    base::log::warning(std::string("a sprite could not be rasterised: ") + SDL_GetError());
    if (s) SDL_FreeSurface(s);
    return false;
  }
  SDL_FillRect(s, nullptr, 0);
  // Opaque shapes cover what is below them whether blended or not, and the
  // software renderer fills unblended triangles several times faster.
  const bool opaque =
      std::all_of(sprite.colors.begin(), sprite.colors.end(), [](const Color& c) { return c.a >= 1.0f; });
  SDL_SetRenderDrawBlendMode(raster, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
  // Sprite units (y up) to the picture's pixels (y down), margin included.
  const Vec2 lo{sprite.boundsMin.x - kPad / ppu, sprite.boundsMax.y + kPad / ppu};
  std::vector<SDL_Vertex> v(sprite.vertices.size());
  const float tr = static_cast<float>(tint >> 16) / 255.0f, tg = static_cast<float>((tint >> 8) & 0xff) / 255.0f,
              tb = static_cast<float>(tint & 0xff) / 255.0f;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const Vec2 p = sprite.vertices[i];
    const Color c{sprite.colors[i].r * tr, sprite.colors[i].g * tg, sprite.colors[i].b * tb, sprite.colors[i].a};
    auto ch = [](float f) { return static_cast<std::uint8_t>(std::clamp(f, 0.0f, 1.0f) * 255.0f + 0.5f); };
    v[i] = {{(p.x - lo.x) * ppu, (lo.y - p.y) * ppu}, {ch(c.r), ch(c.g), ch(c.b), ch(c.a)}, {0, 0}};
  }
  SDL_RenderGeometry(raster, nullptr, v.data(), static_cast<int>(v.size()), sprite.indices.data(),
                     static_cast<int>(sprite.indices.size()));
  SDL_RenderFlush(raster);
  SDL_DestroyRenderer(raster);
  toStraightAlpha(*s);
  const SDL_Rect at{px, py, w, h};
  const bool ok = SDL_UpdateTexture(pages_[page].texture, &at, s->pixels, s->pitch) == 0;
  SDL_FreeSurface(s);
  if (!ok) return false;

  e.pixelsPerUnit = logicalPixelsPerUnit;
  e.tint = tint;
  e.page = pages_[page].texture;
  e.x = px;
  e.y = py;
  e.w = w;
  e.h = h;
  const float pw = static_cast<float>(pages_[page].w), ph = static_cast<float>(pages_[page].h);
  e.u0 = static_cast<float>(px) / pw;
  e.v0 = static_cast<float>(py) / ph;
  e.u1 = static_cast<float>(px + w) / pw;
  e.v1 = static_cast<float>(py + h) / ph;
  e.lo = {lo.x, lo.y - static_cast<float>(h) / ppu};
  e.hi = {lo.x + static_cast<float>(w) / ppu, lo.y};
  return true;
}

}  // namespace eng
