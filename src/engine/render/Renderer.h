#pragma once
// Draws the scene: the main camera's view of the sprites, then the UI.
//
// Everything is drawn in the 720 x 1280 logical screen (Geometry.h). The
// target is either a window's SDL renderer, handed over by the app (SDL
// letterboxes the logical screen into the window and maps mouse positions
// back to logical pixels), or, when no window is attached, an offscreen
// 720 x 1280 image drawn by SDL's software renderer. The offscreen target
// needs no video driver and is made on the first frame that is drawn.
//
// A frame: clear to black (the letterbox bars), fill the logical screen with
// the main camera's background colour, draw the sprites the camera sees in
// sortingOrder (ties by creation), then the overlay (the UI) on top. With a window
// the engine draws a frame every frame; headless runs draw one only when a
// frame is captured. A window draws sprites as pictures from an atlas, one
// textured quad each (SpriteAtlas.h); the offscreen image draws their
// shapes, so headless captures stay exact.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/render/Geometry.h"
#include "engine/render/ScreenPainter.h"
#include "engine/render/SpriteAtlas.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace eng {

class Engine;
class Camera;
class SpriteRenderer;
class ScreenOverlay;
struct Sprite;

struct Rgba {
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  constexpr bool operator==(const Rgba&) const = default;
};

// A captured frame: rows top to bottom, 4 bytes per pixel (r, g, b, a).
struct FrameImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> pixels;
  bool empty() const { return pixels.empty(); }
  Rgba at(int x, int y) const {
    const std::uint8_t* p =
        &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 4];
    return {p[0], p[1], p[2], p[3]};
  }
};

class Renderer final : public ScreenPainter {
 public:
  explicit Renderer(Engine& engine);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // --- Target. ---
  // Draws into the window from now on (every frame). The window and its
  // renderer stay the app's; call detachWindow() before destroying them.
  void attachWindow(SDL_Window* window, SDL_Renderer* renderer);
  // Back to the offscreen image; frees everything made on the window's renderer.
  void detachWindow();
  bool hasWindow() const;
  // Desktop full screen (the window keeps the desktop's resolution and the
  // game is letterboxed into it). Remembered when headless.
  void setFullScreen(bool on);
  bool fullScreen() const;
  // Where the game area sits in the window's pixels (touch positions arrive
  // in those); the plain logical screen when headless.
  Letterbox letterbox() const;

  // --- Frames. ---
  // Draws one frame and, with a window, shows it.
  void render();
  // Draws a frame and returns it: 720 x 1280 headless; with a window, the
  // game area at the window's resolution. Empty when reading it failed.
  FrameImage captureFrame();
  // Draws a frame and writes it as a PNG (folders are made as needed),
  // under a hidden temporary name first, then renamed over `file` (a folder
  // or special file there is refused). False, with the reason logged, when
  // it could not be written.
  bool saveScreenshot(const std::filesystem::path& file);
  // Keeps the next frame the engine draws: it is read back after it is drawn
  // and before it is shown (what a window has shown cannot be read back).
  // Headless, the engine draws that frame for it. frameWanted() stays true
  // until the frame is drawn; takeKeptFrame() hands it over once (empty when
  // reading it back failed).
  void keepNextFrame() { frameWanted_ = true; }
  bool frameWanted() const { return frameWanted_; }
  FrameImage takeKeptFrame() { return std::move(kept_); }

  struct Stats {
    std::uint64_t frames = 0;        // frames drawn
    int spritesDrawn = 0;            // in the last frame
    int spritesCulled = 0;           // in the last frame: off screen or beyond their layer's distance
    std::uint64_t textRendered = 0;  // text textures made, ever
    std::size_t textCached = 0;      // text textures held now
    std::size_t picturePages = 0;    // sprite atlas pages held now (a window only)
  };
  const Stats& stats() const { return stats_; }

  // --- Drawing over the world, for the overlay while a frame is drawn
  // (ScreenPainter.h). ---
  // What is drawn over the world each frame (the engine sets the UI); none
  // when null.
  void setOverlay(ScreenOverlay* overlay) { overlay_ = overlay; }
  void fillRect(const Rect& rect, Color color) override;
  void drawSprite(const Sprite& sprite, const Affine2& toScreen, Color tint) override;
  void drawText(TextSlot& slot, const std::string& text, const TextStyle& style, const Rect& rect,
                Color color) override;

  // --- Readying ahead. ---
  // A painter that makes what drawing would make and draws nothing: a
  // text's texture (kept until it is drawn), a sprite's picture (made now,
  // whatever is left of this frame's allowance for pictures).
  // Given what a screen about to be shown will draw (a scene built behind
  // the one shown), it spares that screen's first frame the making. With a
  // window that has shown a frame only (its scale is known then);
  // otherwise it makes nothing, so headless runs are as they were.
  ScreenPainter& readier();

  // --- Bookkeeping of the components that draw (they call these). ---
  void addSprite(SpriteRenderer& s);
  void removeSprite(SpriteRenderer& s);
  void addCamera(Camera& c);
  void removeCamera(Camera& c);
  // In order of creation.
  const std::vector<Camera*>& cameras() const { return cameras_; }

 private:
  struct Impl;
  class Readier;
  void ensureTarget();
  FrameImage readBack();
  void releaseTarget();
  void drawFrame();
  void drawWorld(Camera& camera);
  void flush();
  // A window drawn by SDL's software renderer: the picture of a sprite
  // that is not turned, copied as a rect (one to one at its own size).
  void copyPicture(const SpriteAtlas::Entry& e, const Affine2& toScreen, Color tint);
  // Flushes the batch when it draws from another texture (null: none).
  void useBatch(SDL_Texture* texture);
  // What the readier does in place of drawing.
  void readySprite(const Sprite& sprite, const Affine2& toScreen, Color tint);
  void readyText(const std::string& text, const TextStyle& style, const Rect& rect, Color color);
  // The width (window pixels) `text` is wrapped at when it is laid out
  // `laidOut` wide (0: not wrapped): none for one line that fits, so that
  // the width it is laid out at does not matter (a screen that pulses in
  // scale as it opens would make its labels again every frame).
  // `unwrapped`: the text's own width when known (else -1: it is measured).
  int wrapWidth(const std::string& text, const TextStyle& style, int pixelSize, int laidOut, int unwrapped);
  // The texture of `text` made as drawText makes it, made now if it is not
  // held yet; null when it could not be made (logged).
  TextTexture* textTexture(const std::string& text, const TextStyle& style, int pixelSize, int wrap,
                           std::uint32_t colour);

  Engine& engine_;
  std::unique_ptr<Impl> impl_;
  std::unique_ptr<Readier> readier_;
  std::vector<SpriteRenderer*> sprites_;
  std::vector<Camera*> cameras_;
  ScreenOverlay* overlay_ = nullptr;
  std::uint64_t nextSerial_ = 1;
  Stats stats_;
  bool frameWanted_ = false;
  FrameImage kept_;
};

// Writes `image` as a PNG of 8-bit red, green and blue (a screen has no
// transparency; alpha is dropped) into a new file: anything already at
// `file` is refused, never followed or opened. Touches nothing but the image
// and the file, so it may run off the main thread. False, with the reason in
// `why`, when it could not be written.
bool writePng(const FrameImage& image, const std::filesystem::path& file, std::string* why);

}  // namespace eng
