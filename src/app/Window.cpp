#include "app/Window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "base/Log.h"

namespace tapway {
namespace {

eng::Vec2 fingerToLogical(float fx, float fy) {
  return {fx * static_cast<float>(eng::kLogicalWidth), fy * static_cast<float>(eng::kLogicalHeight)};
}

#ifndef __EMSCRIPTEN__
// The GL_RENDERER string of the context SDL's GL renderer just made (it is
// current on this thread); empty for another kind of renderer.
std::string glRendererName(SDL_Renderer* renderer) {
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0) return {};
  using GetString = const unsigned char* (*)(unsigned);
  auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  constexpr unsigned kGlRenderer = 0x1F01;
  const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
  return name ? reinterpret_cast<const char*>(name) : "";
}

// True when the window is on an X display through which no GL driver can
// reach a graphics card: none of the ways Mesa (DRI2, DRI3) or NVIDIA's
// driver (NV-GLX) draw directly is there (a virtual display, a remote one).
// GL there can only draw in software, and the driver is not even loaded.
bool xDisplayWithoutDirectGl(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  SDL_SysWMinfo wm;
  SDL_VERSION(&wm.version);
  if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11 || !wm.info.x11.display) return false;
  // SDL has libX11 loaded already; this only finds it.
  void* x11 = SDL_LoadObject("libX11.so.6");
  if (!x11) return false;
  using QueryExtension = int (*)(Display*, const char*, int*, int*, int*);
  auto query = reinterpret_cast<QueryExtension>(SDL_LoadFunction(x11, "XQueryExtension"));
  bool direct = !query;  // not knowing, GL is asked
  for (const char* ext : {"DRI3", "DRI2", "NV-GLX"}) {
    int opcode = 0, event = 0, error = 0;
    if (query && query(wm.info.x11.display, ext, &opcode, &event, &error)) direct = true;
  }
  SDL_UnloadObject(x11);
  return !direct;
#else
  (void)window;
  return false;
#endif
}

#endif

SDL_Renderer* softwareRenderer(SDL_Window* window) {
  // The window's pixels go to the display as they are; SDL would otherwise
  // copy them into a GL texture each frame, which on a GL driver that draws
  // in software costs what the software renderer saves.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  // Vsync is simulated: presenting waits out the rest of the display's frame.
  return SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_PRESENTVSYNC);
}

}  // namespace

void translateEvent(const SDL_Event& e, eng::Input& input, PointerState& p, WindowEvents& out) {
  switch (e.type) {
    case SDL_QUIT: out.quit = true; break;
    case SDL_WINDOWEVENT:
      // Minimised (or hidden) without losing focus first on some desktops.
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST || e.window.event == SDL_WINDOWEVENT_MINIMIZED ||
          e.window.event == SDL_WINDOWEVENT_HIDDEN)
        out.focusLost = true;
      break;
    case SDL_APP_WILLENTERBACKGROUND: out.focusLost = true; break;
    case SDL_KEYDOWN:
      // The OS repeats a held key; the game counts presses.
      if (e.key.repeat) break;
      if (e.key.keysym.sym == SDLK_F11) out.toggleFullScreen = true;
      input.keyDown(SDL_GetKeyName(e.key.keysym.sym));
      break;
    case SDL_KEYUP: input.keyUp(SDL_GetKeyName(e.key.keysym.sym)); break;
    case SDL_MOUSEBUTTONDOWN:
      // Touches arrive twice (as fingers and as a pretend mouse); the finger
      // events are the ones used.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      p.mouseDown = true;
      input.pointerDown({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !p.mouseDown) break;
      input.pointerMove({static_cast<float>(e.motion.x), static_cast<float>(e.motion.y)});
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !p.mouseDown) break;
      p.mouseDown = false;
      input.pointerUp({static_cast<float>(e.button.x), static_cast<float>(e.button.y)});
      break;
    case SDL_FINGERDOWN:
      if (p.fingerDown) break;
      p.fingerDown = true;
      p.finger = e.tfinger.fingerId;
      input.pointerDown(fingerToLogical(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERMOTION:
      if (!p.fingerDown || e.tfinger.fingerId != p.finger) break;
      input.pointerMove(fingerToLogical(e.tfinger.x, e.tfinger.y));
      break;
    case SDL_FINGERUP:
      if (!p.fingerDown || e.tfinger.fingerId != p.finger) break;
      p.fingerDown = false;
      input.pointerUp(fingerToLogical(e.tfinger.x, e.tfinger.y));
      break;
    default: break;
  }
}

Drawing drawingAsked(const char* value) {
  if (!value) return Drawing::Choose;
  if (std::strcmp(value, "gl") == 0) return Drawing::Gl;
  if (std::strcmp(value, "software") == 0) return Drawing::Software;
  return Drawing::Choose;
}

bool glDrawsInSoftware(const std::string& glRenderer) {
  // llvmpipe and softpipe name themselves; swrast says "Software Rasterizer".
  for (const char* name : {"llvmpipe", "softpipe", "Software Rasterizer"})
    if (glRenderer.find(name) != std::string::npos) return true;
  return false;
}

void fittedWindowSize(int usableW, int usableH, int& w, int& h) {
  h = std::min(eng::kLogicalHeight, usableH * 85 / 100);
  h = std::min(h, usableW * eng::kLogicalHeight / eng::kLogicalWidth);
  // A multiple of 16 high is exactly 9:16, so the window opens without bars.
  h = std::max(h / 16 * 16, 320);  // a tiny or unknown screen still gets a usable window
  w = h * eng::kLogicalWidth / eng::kLogicalHeight;
}

void Window::startVideo() {
  // The app handles SIGINT/SIGTERM itself (saving first); SDL's handlers
  // would only turn them into a quit event.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
    throw std::runtime_error(std::string("cannot start the video system: ") + SDL_GetError());
}

Window::Window() {
  // Started once; the destructor ends it.
  if (!SDL_WasInit(SDL_INIT_VIDEO)) startVideo();

  SDL_Rect usable{0, 0, 1280, 1024};
  if (SDL_GetDisplayUsableBounds(0, &usable) != 0) SDL_GetDisplayBounds(0, &usable);
  int w = 0, h = 0;
  fittedWindowSize(usable.w, usable.h, w, h);
  Uint32 flags = SDL_WINDOW_RESIZABLE;
#ifdef __EMSCRIPTEN__
  // A phone's screen has 2 or 3 pixels to a page pixel: the game draws at
  // the device's pixels (the page caps the ratio, tools/web/shell.html), not
  // at the page's to be scaled up blurred.
  flags |= SDL_WINDOW_ALLOW_HIGHDPI;
#endif
  window_ = SDL_CreateWindow("Tapway", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
  if (!window_) {
    std::string why = SDL_GetError();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("cannot open the window: " + why);
  }
  SDL_SetWindowMinimumSize(window_, 180, 320);
  windowed_ = {w, h};
  Drawing asked = drawingAsked(std::getenv("TAPWAY_RENDERER"));
#ifndef __EMSCRIPTEN__
  if (asked == Drawing::Choose && xDisplayWithoutDirectGl(window_)) {
    base::log::info("the display has no direct GL: the window is drawn by SDL's software renderer");
    asked = Drawing::Software;
  }
#endif
  if (asked != Drawing::Software)
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
#ifndef __EMSCRIPTEN__
  // A browser's WebGL is the page's only way to draw well, whatever draws it.
  if (renderer_ && asked == Drawing::Choose) {
    const std::string gl = glRendererName(renderer_);
    if (glDrawsInSoftware(gl)) {
      base::log::info("the GL driver draws in software (" + gl + "): the window is drawn by SDL's software renderer");
      SDL_DestroyRenderer(renderer_);
      renderer_ = nullptr;
    }
  }
#endif
  // Without a GPU, software drawing still plays.
  if (!renderer_) renderer_ = softwareRenderer(window_);
  if (!renderer_) {
    std::string why = SDL_GetError();
    SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    throw std::runtime_error("cannot draw into the window: " + why);
  }
}

Window::~Window() {
  SDL_DestroyRenderer(renderer_);
  SDL_DestroyWindow(window_);
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool Window::fullScreen() const { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0; }

eng::ScreenSize Window::size() const {
  eng::ScreenSize s;
  SDL_GetWindowSize(window_, &s.width, &s.height);
  return s;
}

void Window::setWindowed(int width, int height) {
  if (SDL_SetWindowFullscreen(window_, 0) != 0)
    base::log::warning(std::string("could not leave full screen: ") + SDL_GetError());
  SDL_SetWindowSize(window_, width, height);
  windowed_ = {width, height};
}

void Window::setFullScreen() {
  if (!fullScreen()) windowed_ = size();
  if (SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    base::log::warning(std::string("could not go full screen: ") + SDL_GetError());
}

void Window::toggleFullScreen() {
  if (!fullScreen()) {
    setFullScreen();
    return;
  }
  setWindowed(windowed_.width, windowed_.height);
}

WindowEvents Window::pollEvents(eng::Input& input) {
  WindowEvents out;
  SDL_Event e;
  while (SDL_PollEvent(&e)) translateEvent(e, input, pointer_, out);
  return out;
}

}  // namespace tapway
