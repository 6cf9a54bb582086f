#pragma once
// The game's window: an SDL2 window with a vsync'd renderer, opened at a
// portrait size that fits the screen, and the translation of SDL's events
// into the engine's input.
#include <memory>
#include <string>

#include "engine/Display.h"
#include "engine/Input.h"
#include "engine/render/Geometry.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace tapway {

// What the app does about an event beyond feeding the input.
struct WindowEvents {
  bool quit = false;              // the window was closed
  bool focusLost = false;         // or minimised: save and pause, the player may never come back
  bool toggleFullScreen = false;  // F11
};

// Only one pointer plays the game: the mouse, or the first finger down.
struct PointerState {
  bool mouseDown = false;
  bool fingerDown = false;
  long long finger = 0;  // SDL's id of the finger that is down
};

// Feeds one SDL event into `input` and notes what the app must do. Pointer
// positions arrive logical: the renderer sets SDL's logical size, so SDL
// gives mouse positions in logical pixels and touch positions as fractions
// of the game area (the bars left out).
void translateEvent(const SDL_Event& event, eng::Input& input, PointerState& pointer, WindowEvents& out);

// How the window is drawn: through the graphics card (SDL's GL renderer,
// the usual way), or by SDL's own software renderer, which blits straight
// into the window. A GL driver that draws on the processor itself (Mesa's
// llvmpipe, softpipe, swrast: a machine without a usable GPU, a virtual
// display) costs more a frame and more memory than blitting, so there the
// game draws in software. An X display that offers no direct GL at all
// (no DRI2, DRI3 or NV-GLX) is known for one before the GL driver is even
// loaded. TAPWAY_RENDERER=gl or =software picks one whatever the machine
// is; anything else (or nothing) lets it choose.
enum class Drawing { Choose, Gl, Software };
Drawing drawingAsked(const char* value);
// True when a GL_RENDERER string names a driver that rasterises on the
// processor.
bool glDrawsInSoftware(const std::string& glRenderer);

// The largest exactly 9:16 window, at most the logical 720 x 1280, that takes
// no more than 85% of the usable screen height (and fits its width), so the
// title bar and the task bar stay visible: 495 x 880 on a 1080p desktop.
void fittedWindowSize(int usableW, int usableH, int& w, int& h);

// The window is also the game's display: full screen fills the desktop at
// its own resolution (the game letterboxed into it), windowed takes the size
// asked for.
class Window : public eng::Display {
 public:
  // Sets SDL's options for the video side and starts it. Neither is safe
  // while another thread starts SDL's audio (both change SDL's table of
  // options), so a start that opens the sound device on a second thread
  // calls this first; otherwise the constructor does it. Throws like the
  // constructor.
  static void startVideo();

  // Starts SDL's video, opens the window and its renderer. Throws
  // std::runtime_error with SDL's reason when that fails (no display).
  Window();
  ~Window() override;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdlWindow() const { return window_; }
  SDL_Renderer* sdlRenderer() const { return renderer_; }

  // Takes every pending event.
  WindowEvents pollEvents(eng::Input& input);

  bool fullScreen() const override;
  eng::ScreenSize size() const override;
  void setWindowed(int width, int height) override;
  void setFullScreen() override;
  // F11: full screen, or back to the window size it had before.
  void toggleFullScreen();

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  PointerState pointer_;
  eng::ScreenSize windowed_;  // the size to come back to from full screen
};

}  // namespace tapway
