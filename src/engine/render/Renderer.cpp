#include "engine/render/Renderer.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <unordered_map>

#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/FontLibrary.h"
#include "engine/render/ImageLibrary.h"
#include "engine/render/PngWriter.h"
#include "engine/render/ScreenOverlay.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/SpriteRenderer.h"
#include "base/FileWrite.h"

namespace eng {

struct TextTexture {
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0;
  std::uint64_t lastUsed = 0;
  // Made ahead by the readier and not drawn since: kept until it is (a
  // screen readied behind the title may wait there a while).
  bool readied = false;
};

namespace {

// Text nobody drew for this many frames is let go (a score that counts up
// leaves a trail of numbers behind it).
constexpr std::uint64_t kTextKeepFrames = 120;

std::uint8_t channel(float v) { return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); }

SDL_Color sdlColor(Color c) { return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)}; }

// The folders the game looks in for its font: its own assets first, then the
// usual places systems install fonts-dejavu-core.
std::vector<std::filesystem::path> fontFolders(const std::filesystem::path& assets) {
  std::vector<std::filesystem::path> dirs{assets / "Fonts"};
  if (const char* home = std::getenv("XDG_DATA_HOME"); home && *home)
    dirs.emplace_back(std::filesystem::path(home) / "fonts");
  for (const char* d : {"/usr/share/fonts/truetype/dejavu", "/usr/share/fonts/dejavu", "/usr/share/fonts/TTF",
                        "/usr/share/fonts/truetype", "/usr/local/share/fonts", "/usr/share/fonts"})
    dirs.emplace_back(d);
  return dirs;
}

// A label's pixel size: text is made at the window's pixels.
int textPixelSize(const TextStyle& style, float displayScale) {
  return std::max(1, static_cast<int>(std::lround(static_cast<float>(style.size) * displayScale)));
}

// Whether a window draws a sprite under `a` from its picture, and at how
// many logical pixels per sprite unit. SDL's software renderer turns a
// picture through its slowest, most general path, pixel by pixel; it fills
// a sprite's own triangles faster.
bool drawnAsPicture(const Affine2& a, bool softwareWindow, float& pixelsPerUnit) {
  constexpr float kSquare = 1e-4f;
  const bool square = std::abs(a.ex.y) <= kSquare * std::abs(a.ex.x) && std::abs(a.ey.x) <= kSquare * std::abs(a.ey.y);
  pixelsPerUnit = std::max(std::hypot(a.ex.x, a.ex.y), std::hypot(a.ey.x, a.ey.y));
  return square || !softwareWindow;
}

std::uint32_t rgbOf(const SDL_Color& c) {
  return static_cast<std::uint32_t>(c.r) << 16 | static_cast<std::uint32_t>(c.g) << 8 | c.b;
}

struct DrawItem {
  int order;
  std::uint64_t serial;
  const SpriteRenderer* renderer;
  const Sprite* sprite;
  Affine2 toScreen;
};

}  // namespace

struct Renderer::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* sdl = nullptr;
  SDL_Surface* offscreen = nullptr;  // the headless target (owned)
  bool fullScreen = false;
  bool shown = false;  // a frame reached the window
  // SDL's software renderer draws the window: it copies a picture one to
  // one far faster than it scales, turns or blends triangles of it.
  bool softwareWindow = false;
  float displayScale = 1;  // window pixels per logical pixel
  std::uint64_t windowFrames = 0;  // frames drawn into the window attached now

  // One batch of triangles, all untextured or all from one texture (an atlas
  // page), handed to SDL in one call; the buffers keep their capacity from
  // frame to frame.
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  SDL_Texture* batchTexture = nullptr;
  // A window draws sprites as pictures (SpriteAtlas.h); the offscreen image
  // draws their shapes.
  SpriteAtlas atlas;
  // The sprites of this frame that pass culling, sorted for drawing.
  std::vector<DrawItem> items;

  struct ImageTexture {
    std::weak_ptr<SDL_Surface> surface;
    SDL_Texture* texture = nullptr;
  };
  std::unordered_map<const SDL_Surface*, ImageTexture> images;

  std::unordered_map<std::string, TextTexture> texts;
  std::uint64_t epoch = 1;  // bumped whenever a TextTexture is freed
  std::uint64_t frame = 0;

  const FontLibrary* ttf = nullptr;  // loaded and started with the first font
  std::map<std::pair<int, bool>, TTF_Font*> fonts;
  std::filesystem::path fontFiles[2];  // regular, bold

  void freeTextures() {
    for (auto& [_, t] : texts) SDL_DestroyTexture(t.texture);
    texts.clear();
    for (auto& [_, i] : images) SDL_DestroyTexture(i.texture);
    images.clear();
    atlas.clear();
    batchTexture = nullptr;
    ++epoch;
  }

  SDL_Texture* imageTexture(const std::shared_ptr<SDL_Surface>& surface) {
    auto& entry = images[surface.get()];
    if (entry.texture && entry.surface.lock() == surface) return entry.texture;
    if (entry.texture) SDL_DestroyTexture(entry.texture);  // an old image freed at the same address
    entry.surface = surface;
    entry.texture = SDL_CreateTextureFromSurface(sdl, surface.get());
    if (entry.texture) SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
    return entry.texture;
  }

  TTF_Font* font(const std::filesystem::path& assets, int size, bool bold) {
    auto key = std::make_pair(size, bold);
    if (auto it = fonts.find(key); it != fonts.end()) return it->second;
    if (!ttf) {
      std::string why;
      const FontLibrary* lib = FontLibrary::get(&why);
      if (!lib) throw std::runtime_error("cannot start the font renderer: " + why);
      if (lib->init() != 0) throw std::runtime_error(std::string("cannot start the font renderer: ") + TTF_GetError());
      ttf = lib;
    }
    std::filesystem::path& file = fontFiles[bold ? 1 : 0];
    if (file.empty()) {
      const char* name = bold ? "DejaVuSans-Bold.ttf" : "DejaVuSans.ttf";
      std::string looked;
      for (const auto& dir : fontFolders(assets)) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(dir / name, ec)) {
          file = dir / name;
          break;
        }
        looked += (looked.empty() ? "" : ", ") + dir.string();
      }
      if (file.empty())
        throw std::runtime_error(std::string("font ") + name + " not found (looked in " + looked +
                                 "); install the fonts-dejavu-core package or put it in assets/Fonts");
    }
    TTF_Font* f = ttf->openFont(file.string().c_str(), size);
    if (!f) throw std::runtime_error("cannot open font " + file.string() + ": " + TTF_GetError());
    fonts[key] = f;
    return f;
  }

  ~Impl() {
    if (!ttf) return;
    for (auto& [_, f] : fonts) ttf->closeFont(f);
    ttf->quit();
  }
};

class Renderer::Readier final : public ScreenPainter {
 public:
  explicit Readier(Renderer& renderer) : renderer_(renderer) {}
  void fillRect(const Rect&, Color) override {}
  void drawSprite(const Sprite& sprite, const Affine2& toScreen, Color tint) override {
    renderer_.readySprite(sprite, toScreen, tint);
  }
  void drawText(TextSlot&, const std::string& text, const TextStyle& style, const Rect& rect, Color color) override {
    renderer_.readyText(text, style, rect, color);
  }

 private:
  Renderer& renderer_;
};

Renderer::Renderer(Engine& engine)
    : engine_(engine), impl_(std::make_unique<Impl>()), readier_(std::make_unique<Readier>(*this)) {}

Renderer::~Renderer() {
  releaseTarget();
  // Components still registered (an engine torn down mid-scene) must not
  // call back into a renderer that is gone.
  for (SpriteRenderer* s : sprites_) s->renderer_ = nullptr;
  for (Camera* c : cameras_) c->renderer_ = nullptr;
}

// --- Target ----------------------------------------------------------------

void Renderer::releaseTarget() {
  impl_->freeTextures();
  if (impl_->offscreen) {
    SDL_DestroyRenderer(impl_->sdl);
    SDL_FreeSurface(impl_->offscreen);
    impl_->offscreen = nullptr;
  }
  impl_->sdl = nullptr;
  impl_->window = nullptr;
  impl_->softwareWindow = false;
  impl_->displayScale = 1;
}

void Renderer::ensureTarget() {
  if (impl_->sdl) return;
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kLogicalWidth, kLogicalHeight, 32, SDL_PIXELFORMAT_RGBA32);
  if (!surface) throw std::runtime_error(std::string("cannot make the offscreen image: ") + SDL_GetError());
  SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
  if (!r) {
    std::string why = SDL_GetError();
    SDL_FreeSurface(surface);
    throw std::runtime_error("cannot make the offscreen renderer: " + why);
  }
  SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
  impl_->offscreen = surface;
  impl_->sdl = r;
}

void Renderer::attachWindow(SDL_Window* window, SDL_Renderer* renderer) {
  releaseTarget();
  impl_->window = window;
  impl_->sdl = renderer;
  impl_->windowFrames = 0;
  SDL_RendererInfo info{};
  impl_->softwareWindow = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
  SDL_RenderSetLogicalSize(renderer, kLogicalWidth, kLogicalHeight);
  SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
  if (impl_->fullScreen) SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
  engine_.setRenderEveryFrame(true);
}

void Renderer::detachWindow() {
  if (!impl_->window) return;
  releaseTarget();
  engine_.setRenderEveryFrame(false);
}

bool Renderer::hasWindow() const { return impl_->window != nullptr; }

void Renderer::setFullScreen(bool on) {
  impl_->fullScreen = on;
  if (impl_->window && SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    base::log::warning(std::string("full screen could not be changed: ") + SDL_GetError());
}

bool Renderer::fullScreen() const {
  if (!impl_->window) return impl_->fullScreen;
  return (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
}

Letterbox Renderer::letterbox() const {
  if (!impl_->window || !impl_->sdl) return Letterbox{};
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(impl_->sdl, &w, &h);
  return Letterbox::fit(w, h);
}

// --- Frames ----------------------------------------------------------------

void Renderer::render() {
  drawFrame();
  if (frameWanted_) {
    frameWanted_ = false;
    kept_ = readBack();
  }
  if (!impl_->window) return;
  SDL_RenderPresent(impl_->sdl);
  // How long the player waited for a picture: tools/bench_startup.sh looks
  // for this line.
  if (!impl_->shown) {
    impl_->shown = true;
    base::log::info("first frame shown");
  }
}

void Renderer::drawFrame() {
  ensureTarget();
  Impl& im = *impl_;
  ++im.frame;
  ++stats_.frames;
  stats_.spritesDrawn = stats_.spritesCulled = 0;
  im.vertices.clear();
  im.indices.clear();
  im.batchTexture = nullptr;
  Letterbox lb;
  int outW = kLogicalWidth, outH = kLogicalHeight;
  if (im.window) {
    SDL_GetRendererOutputSize(im.sdl, &outW, &outH);
    lb = Letterbox::fit(outW, outH);
    if (std::abs(lb.scale - im.displayScale) > 1e-3f) {
      // Text is made at the window's pixels: made again at the new size.
      for (auto& [_, t] : im.texts) SDL_DestroyTexture(t.texture);
      im.texts.clear();
      ++im.epoch;
    }
    im.displayScale = lb.scale > 0 ? lb.scale : 1;
    im.atlas.setScale(im.sdl, lb.scale, im.softwareWindow);
    // On GL an eighth of a screen's worth a frame, and none for the
    // window's first frame, which the player waits for: its shapes cost
    // less than making and uploading pictures, which a phone slowed four
    // times takes 2 to 18 ms each (the title's 700 blended triangles): a
    // screen's worth at once ran the title's second frame past 60 ms. SDL's
    // software renderer fills a blended triangle through a scratch image of
    // its own, so there pictures are cheaper from the first frame on (an
    // opaque sprite's are made unblended): a screen's worth a frame.
    const long screen = static_cast<long>(outW) * outH;
    const bool first = ++im.windowFrames == 1;
    im.atlas.allowPixels(im.softwareWindow ? (first ? 4 * screen : screen) : first ? 0 : screen / 8);
  }

  Camera* camera = Camera::main(engine_.scene());
  const SDL_Color bg = sdlColor(camera ? camera->backgroundColor() : Color{0, 0, 0, 1});
  // A clear covers the whole window, bars included: black there, then the
  // background over the game area. The offscreen image is all game area, as
  // is a window of the game's own shape (a fill of the whole screen costs a
  // software driver as much as a sprite that size; a clear costs little).
  if (im.window && (lb.w != outW || lb.h != outH)) {
    SDL_SetRenderDrawColor(im.sdl, 0, 0, 0, 255);
    SDL_RenderClear(im.sdl);
    SDL_SetRenderDrawColor(im.sdl, bg.r, bg.g, bg.b, 255);
    const SDL_Rect all{0, 0, kLogicalWidth, kLogicalHeight};
    SDL_RenderFillRect(im.sdl, &all);
  } else {
    SDL_SetRenderDrawColor(im.sdl, bg.r, bg.g, bg.b, 255);
    SDL_RenderClear(im.sdl);
  }
  if (camera) drawWorld(*camera);
  if (overlay_) overlay_->drawOverlay(*this);
  flush();

  // Let go of text that has not been drawn for a while.
  if (im.frame % kTextKeepFrames == 0) {
    bool freed = false;
    for (auto it = im.texts.begin(); it != im.texts.end();) {
      if (!it->second.readied && it->second.lastUsed + kTextKeepFrames < im.frame) {
        SDL_DestroyTexture(it->second.texture);
        it = im.texts.erase(it);
        freed = true;
      } else {
        ++it;
      }
    }
    if (freed) ++im.epoch;
  }
  stats_.textCached = im.texts.size();
  stats_.picturePages = im.atlas.pages();
}

void Renderer::drawWorld(Camera& camera) {
  const CameraView view = camera.view();
  const float ppu = view.pixelsPerUnit;
  const Rect screen{0, 0, kLogicalWidth, kLogicalHeight};

  auto& items = impl_->items;
  items.clear();
  for (SpriteRenderer* sr : sprites_) {
    const Sprite* sprite = sr->sprite_.get();
    if (!sprite || sprite->empty() || !(sr->color_.a > 0)) continue;
    const Object& o = sr->object();
    if (!o.activeInHierarchy()) continue;
    const Vec3 pos = o.position();
    if (view.culls(o.layer(), pos.z)) {
      ++stats_.spritesCulled;
      continue;
    }
    // Sprite units -> world -> camera -> logical pixels, as one affine map.
    const Quat q = view.inverseRotation * o.rotation();
    const Vec3 s = o.lossyScale();
    const Vec3 ex = q.rotate({s.x, 0, 0}), ey = q.rotate({0, s.y, 0});
    const Vec3 d = view.inverseRotation.rotate(pos - view.position);
    Affine2 a;
    a.origin = {kLogicalWidth * 0.5f + d.x * ppu, kLogicalHeight * 0.5f - d.y * ppu};
    a.ex = {ex.x * ppu, -ex.y * ppu};
    a.ey = {ey.x * ppu, -ey.y * ppu};

    Vec2 c[4] = {a.apply(sprite->boundsMin), a.apply({sprite->boundsMax.x, sprite->boundsMin.y}),
                 a.apply(sprite->boundsMax), a.apply({sprite->boundsMin.x, sprite->boundsMax.y})};
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (const Vec2& p : c) {
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x);
      y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
    // The bounds of a rect sprite are exact, so widen by a pixel to keep one
    // that only touches the edge.
    if (!Rect{x0 - 1, y0 - 1, x1 - x0 + 2, y1 - y0 + 2}.overlaps(screen)) {
      ++stats_.spritesCulled;
      continue;
    }
    items.push_back({sr->sortingOrder_, sr->serial_, sr, sprite, a});
  }
  std::sort(items.begin(), items.end(), [](const DrawItem& l, const DrawItem& r) {
    return l.order != r.order ? l.order < r.order : l.serial < r.serial;
  });
  for (const DrawItem& it : items) drawSprite(*it.sprite, it.toScreen, it.renderer->color_);
  stats_.spritesDrawn = static_cast<int>(items.size());
}

FrameImage Renderer::captureFrame() {
  drawFrame();
  FrameImage img = readBack();
  if (impl_->window) SDL_RenderPresent(impl_->sdl);
  return img;
}

FrameImage Renderer::readBack() {
  Impl& im = *impl_;
  FrameImage img;
  int w = kLogicalWidth, h = kLogicalHeight;
  if (im.window) {
    Letterbox lb = letterbox();
    w = lb.w;
    h = lb.h;
  }
  img.width = w;
  img.height = h;
  img.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
  if (SDL_RenderReadPixels(im.sdl, nullptr, SDL_PIXELFORMAT_RGBA32, img.pixels.data(), w * 4) != 0) {
    base::log::error(std::string("the frame could not be read back: ") + SDL_GetError());
    img = {};
  } else {
    // What is blended into the target leaves its alpha below 255 in places;
    // a screen has no transparency.
    for (std::size_t i = 3; i < img.pixels.size(); i += 4) img.pixels[i] = 255;
  }
  return img;
}

bool Renderer::saveScreenshot(const std::filesystem::path& file) {
  FrameImage img = captureFrame();
  if (img.empty()) return false;
  std::error_code ec;
  if (file.has_parent_path()) std::filesystem::create_directories(file.parent_path(), ec);
  std::string why;
  // Written under a hidden name beside it first, so the name never shows
  // half a picture.
  const auto temp = file.parent_path() / ("." + file.filename().string() + ".part");
  if (base::replaceFile(
          file, temp, [&](const std::filesystem::path& t, std::string* w) { return writePng(img, t, w); }, &why))
    return true;
  base::log::error("screenshot " + file.string() + " not written: " + why);
  return false;
}

bool writePng(const FrameImage& image, const std::filesystem::path& file, std::string* why) {
  auto fail = [&](std::string reason) {
    if (why) *why = std::move(reason);
    return false;
  };
  if (image.empty()) return fail("no picture");
#ifdef TAPWAY_HAVE_ZLIB
  std::vector<std::uint8_t> bytes;
  try {
    bytes = encodePng(image);
  } catch (const std::exception& e) {
    return fail(e.what());
  }
  return base::writeNewFile(file, bytes, why);
#else
  const ImageLibrary* png = ImageLibrary::get(why);
  if (!png) return false;
  SDL_Surface* rgb = SDL_CreateRGBSurfaceWithFormat(0, image.width, image.height, 24, SDL_PIXELFORMAT_RGB24);
  if (!rgb) return fail(SDL_GetError());
  const std::uint8_t* src = image.pixels.data();
  for (int y = 0; y < image.height; ++y) {
    std::uint8_t* dst = static_cast<std::uint8_t*>(rgb->pixels) + static_cast<std::ptrdiff_t>(y) * rgb->pitch;
    for (int x = 0; x < image.width; ++x, src += 4, dst += 3) {
      dst[0] = src[0];
      dst[1] = src[1];
      dst[2] = src[2];
    }
  }
  // The library opens the file by name: it is made here first, so what it
  // opens is this new file and never something planted.
  if (!base::writeNewFile(file, {}, why)) {
    SDL_FreeSurface(rgb);
    return false;
  }
  const bool ok = png->savePng(rgb, file.string().c_str()) == 0;
  SDL_FreeSurface(rgb);
  if (!ok) return fail(IMG_GetError());
  return true;
#endif
}

// --- Drawing ---------------------------------------------------------------

void Renderer::flush() {
  Impl& im = *impl_;
  if (im.indices.empty()) return;
  SDL_RenderGeometry(im.sdl, im.batchTexture, im.vertices.data(), static_cast<int>(im.vertices.size()),
                     im.indices.data(), static_cast<int>(im.indices.size()));
  im.vertices.clear();
  im.indices.clear();
}

void Renderer::useBatch(SDL_Texture* texture) {
  if (impl_->batchTexture == texture) return;
  flush();
  impl_->batchTexture = texture;
}

void Renderer::fillRect(const Rect& r, Color color) {
  if (!(color.a > 0)) return;
  Impl& im = *impl_;
  // A window fills from the atlas's white block, in the sprites' batch.
  const SpriteAtlas::Entry* white = im.window ? im.atlas.white() : nullptr;
  useBatch(white ? white->page : nullptr);
  const SDL_FPoint uv = white ? SDL_FPoint{white->u0, white->v0} : SDL_FPoint{0, 0};
  const SDL_Color c = sdlColor(color);
  const int base = static_cast<int>(im.vertices.size());
  im.vertices.push_back({{r.x, r.y}, c, uv});
  im.vertices.push_back({{r.x + r.w, r.y}, c, uv});
  im.vertices.push_back({{r.x + r.w, r.y + r.h}, c, uv});
  im.vertices.push_back({{r.x, r.y + r.h}, c, uv});
  for (int i : {0, 1, 2, 0, 2, 3}) im.indices.push_back(base + i);
}

void Renderer::drawSprite(const Sprite& sprite, const Affine2& a, Color tint) {
  Impl& im = *impl_;
  if (sprite.image) {
    if (SDL_Texture* tex = im.imageTexture(sprite.image)) {
      flush();
      const SDL_Color c = sdlColor(tint);
      const Vec2 lo = sprite.imageMin, hi = sprite.imageMax;
      const Vec2 p[4] = {a.apply({lo.x, hi.y}), a.apply(hi), a.apply({hi.x, lo.y}), a.apply(lo)};
      const SDL_Vertex v[4] = {{{p[0].x, p[0].y}, c, {0, 0}},
                               {{p[1].x, p[1].y}, c, {1, 0}},
                               {{p[2].x, p[2].y}, c, {1, 1}},
                               {{p[3].x, p[3].y}, c, {0, 1}}};
      const int idx[6] = {0, 1, 2, 0, 2, 3};
      SDL_RenderGeometry(im.sdl, tex, v, 4, idx, 6);
    }
  }
  float ppu = 0;
  if (im.window && drawnAsPicture(a, im.softwareWindow, ppu)) {
    const SDL_Color c = sdlColor(tint);
    if (const SpriteAtlas::Entry* e = im.atlas.find(sprite, ppu, rgbOf(c))) {
      if (im.softwareWindow) {
        copyPicture(*e, a, tint);
        return;
      }
      useBatch(e->page);
      const Vec2 p[4] = {a.apply({e->lo.x, e->hi.y}), a.apply(e->hi), a.apply({e->hi.x, e->lo.y}), a.apply(e->lo)};
      const int base = static_cast<int>(im.vertices.size());
      im.vertices.push_back({{p[0].x, p[0].y}, c, {e->u0, e->v0}});
      im.vertices.push_back({{p[1].x, p[1].y}, c, {e->u1, e->v0}});
      im.vertices.push_back({{p[2].x, p[2].y}, c, {e->u1, e->v1}});
      im.vertices.push_back({{p[3].x, p[3].y}, c, {e->u0, e->v1}});
      for (int i : {0, 1, 2, 0, 2, 3}) im.indices.push_back(base + i);
      return;
    }
  }
  useBatch(nullptr);
  const int base = static_cast<int>(im.vertices.size());
  for (std::size_t i = 0; i < sprite.vertices.size(); ++i) {
    const Vec2 p = a.apply(sprite.vertices[i]);
    const Color& sc = sprite.colors[i];
    im.vertices.push_back({{p.x, p.y}, sdlColor({sc.r * tint.r, sc.g * tint.g, sc.b * tint.b, sc.a * tint.a}), {0, 0}});
  }
  for (int i : sprite.indices) im.indices.push_back(base + i);
}

void Renderer::copyPicture(const SpriteAtlas::Entry& e, const Affine2& a, Color tint) {
  Impl& im = *impl_;
  const Vec2 p0 = a.apply(e.lo), p1 = a.apply(e.hi);
  const float s = im.displayScale;
  const float x0 = std::min(p0.x, p1.x) * s, y0 = std::min(p0.y, p1.y) * s;
  const float w = std::abs(p1.x - p0.x) * s, h = std::abs(p1.y - p0.y) * s;
  SDL_FRect dst{x0, y0, w, h};
  // At the picture's own size it goes to whole window pixels, so it is
  // copied as it is. An eighth of a pixel in: SDL takes a pixel's start
  // rounding down.
  if (std::abs(w - static_cast<float>(e.w)) < 0.5f && std::abs(h - static_cast<float>(e.h)) < 0.5f)
    dst = {std::round(x0), std::round(y0), static_cast<float>(e.w), static_cast<float>(e.h)};
  constexpr float kIn = 0.125f;
  dst = {(dst.x + kIn) / s, (dst.y + kIn) / s, (dst.w + kIn) / s, (dst.h + kIn) / s};
  const SDL_Rect src{e.x, e.y, e.w, e.h};
  SDL_Color c = sdlColor(tint);
  // A picture with the tint's colour made into it takes only its alpha.
  if (e.tint != 0xffffff) c.r = c.g = c.b = 255;
  flush();
  SDL_SetTextureColorMod(e.page, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(e.page, c.a);
  // Sprite y is up; a picture drawn the usual way round has ey pointing down the screen.
  const int flip = (a.ex.x < 0 ? SDL_FLIP_HORIZONTAL : 0) | (a.ey.y > 0 ? SDL_FLIP_VERTICAL : 0);
  if (flip)
    SDL_RenderCopyExF(im.sdl, e.page, &src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
  else
    SDL_RenderCopyF(im.sdl, e.page, &src, &dst);
}

int Renderer::wrapWidth(const std::string& text, const TextStyle& style, int pixelSize, int laidOut, int unwrapped) {
  if (laidOut == 0 || text.find('\n') != std::string::npos) return laidOut;
  if (unwrapped < 0) {
    Impl& im = *impl_;
    TTF_Font* font = im.font(engine_.resources().root(), pixelSize, style.bold);
    int h = 0;
    if (im.ttf->sizeUtf8(font, text.c_str(), &unwrapped, &h) != 0) return laidOut;
  }
  return unwrapped <= laidOut ? 0 : laidOut;
}

TextTexture* Renderer::textTexture(const std::string& text, const TextStyle& style, int pixelSize, int wrap,
                                  std::uint32_t colour) {
  Impl& im = *impl_;
  std::string key = text;
  key += '\x1f';
  key += std::to_string(pixelSize) + (style.bold ? "b" : "r") + std::to_string(wrap) + "a" +
         std::to_string(static_cast<int>(style.align)) + "c" + std::to_string(colour);
  TextTexture& entry = im.texts[key];
  if (entry.texture) return &entry;
  TTF_Font* font = im.font(engine_.resources().root(), pixelSize, style.bold);
  im.ttf->setFontWrappedAlign(font, style.align == TextAlign::Left    ? TTF_WRAPPED_ALIGN_LEFT
                                    : style.align == TextAlign::Right ? TTF_WRAPPED_ALIGN_RIGHT
                                                                      : TTF_WRAPPED_ALIGN_CENTER);
  // Drawn white (the label's colour is applied as a modulation), or in the
  // colour made into it.
  const SDL_Color ink{static_cast<Uint8>(colour >> 16), static_cast<Uint8>(colour >> 8), static_cast<Uint8>(colour),
                      255};
  SDL_Surface* s = im.ttf->renderUtf8BlendedWrapped(font, text.c_str(), ink, static_cast<Uint32>(wrap));
  if (!s) {
    im.texts.erase(key);
    base::log::error("text \"" + text + "\" could not be drawn: " + TTF_GetError());
    return nullptr;
  }
  entry.texture = SDL_CreateTextureFromSurface(im.sdl, s);
  entry.w = s->w;
  entry.h = s->h;
  SDL_FreeSurface(s);
  if (!entry.texture) {
    im.texts.erase(key);
    return nullptr;
  }
  SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeNearest);
  ++stats_.textRendered;
  return &entry;
}

void Renderer::drawText(TextSlot& slot, const std::string& text, const TextStyle& style, const Rect& rect,
                        Color color) {
  if (text.empty() || style.size <= 0 || !(color.a > 0)) return;
  Impl& im = *impl_;
  // Text is made at the window's pixels and copied one to one.
  const float scale = im.displayScale;
  const int pixelSize = textPixelSize(style, scale);
  SDL_Color c = sdlColor(color);
  std::uint32_t colour = 0xffffff;
  if (im.softwareWindow) {
    const std::uint32_t rgb = rgbOf(c);
    if (slot.askedColour == rgb) colour = rgb;
    slot.askedColour = rgb;
  }
  const bool same = slot.epoch == im.epoch && slot.entry && slot.text == text && slot.style == style &&
                    slot.colour == colour;
  // A wrapped label laid out at the width it was is not measured again.
  const int laidOut = rect.w >= 1 ? static_cast<int>(rect.w * scale) : 0;
  const int wrap = same && slot.wrap > 0 && slot.wrap == laidOut
                       ? laidOut
                       : wrapWidth(text, style, pixelSize, laidOut, same && slot.wrap == 0 ? slot.entry->w : -1);
  if (slot.epoch != im.epoch || !slot.entry || slot.text != text || !(slot.style == style) || slot.wrap != wrap ||
      slot.colour != colour) {
    TextTexture* entry = textTexture(text, style, pixelSize, wrap, colour);
    if (!entry) return;
    slot.epoch = im.epoch;
    slot.entry = entry;
    slot.text = text;
    slot.style = style;
    slot.wrap = wrap;
    slot.colour = colour;
  }
  TextTexture& t = *slot.entry;
  t.lastUsed = im.frame;
  t.readied = false;

  float x = rect.x, y = rect.y;
  const float w = static_cast<float>(t.w) / scale, h = static_cast<float>(t.h) / scale;
  if (style.align == TextAlign::Center) x += (rect.w - w) * 0.5f;
  if (style.align == TextAlign::Right) x += rect.w - w;
  if (style.valign == TextVAlign::Middle) y += (rect.h - h) * 0.5f;
  if (style.valign == TextVAlign::Bottom) y += rect.h - h;
  // Whole window pixels keep the glyphs sharp (an eighth of a pixel in, as
  // SDL takes a pixel's start rounding down).
  constexpr float kIn = 0.125f;
  const SDL_FRect dst{(std::round(x * scale) + kIn) / scale, (std::round(y * scale) + kIn) / scale,
                      (static_cast<float>(t.w) + kIn) / scale, (static_cast<float>(t.h) + kIn) / scale};
  flush();
  if (colour != 0xffffff) c.r = c.g = c.b = 255;
  SDL_SetTextureColorMod(t.texture, c.r, c.g, c.b);
  SDL_SetTextureAlphaMod(t.texture, c.a);
  SDL_RenderCopyF(im.sdl, t.texture, nullptr, &dst);
}

// --- Readying ahead ---------------------------------------------------------

ScreenPainter& Renderer::readier() { return *readier_; }

void Renderer::readySprite(const Sprite& sprite, const Affine2& a, Color tint) {
  Impl& im = *impl_;
  if (!im.window || im.windowFrames == 0) return;
  if (sprite.image) im.imageTexture(sprite.image);
  float ppu = 0;
  if (drawnAsPicture(a, im.softwareWindow, ppu)) im.atlas.ready(sprite, ppu, rgbOf(sdlColor(tint)));
}

void Renderer::readyText(const std::string& text, const TextStyle& style, const Rect& rect, Color color) {
  Impl& im = *impl_;
  if (!im.window || im.windowFrames == 0 || text.empty() || style.size <= 0 || !(color.a > 0)) return;
  // The texture drawText would make first (the colour is made into one
  // only once it stays two frames).
  const float scale = im.displayScale;
  const int pixelSize = textPixelSize(style, scale);
  const int laidOut = rect.w >= 1 ? static_cast<int>(rect.w * scale) : 0;
  TextTexture* entry = textTexture(text, style, pixelSize, wrapWidth(text, style, pixelSize, laidOut, -1), 0xffffff);
  if (entry && entry->lastUsed == 0) entry->readied = true;
}

// --- Bookkeeping -----------------------------------------------------------

void Renderer::addSprite(SpriteRenderer& s) {
  if (s.renderer_) return;
  s.renderer_ = this;
  s.slot_ = sprites_.size();
  s.serial_ = nextSerial_++;
  sprites_.push_back(&s);
}

void Renderer::removeSprite(SpriteRenderer& s) {
  if (s.renderer_ != this) return;
  // Swap-remove: the draw order comes from the serials, not the list.
  std::size_t i = s.slot_;
  sprites_[i] = sprites_.back();
  sprites_[i]->slot_ = i;
  sprites_.pop_back();
  s.renderer_ = nullptr;
}

void Renderer::addCamera(Camera& c) {
  if (c.renderer_) return;
  c.renderer_ = this;
  cameras_.push_back(&c);
}

void Renderer::removeCamera(Camera& c) {
  if (c.renderer_ != this) return;
  cameras_.erase(std::find(cameras_.begin(), cameras_.end(), &c));
  c.renderer_ = nullptr;
}

void installRendering(Engine& engine) {
  engine.types().add<Camera>("Camera");
  engine.types().add<SpriteRenderer>("SpriteRenderer");
  engine.resources().setLoader<Sprite>([](Resources& res, const std::string& path) { return loadSprite(res, path); });
}

}  // namespace eng
