// SDL events as the game's input: key names, repeats, one pointer in
// logical pixels, and the events the app itself acts on. No display needed:
// the events are made by hand.
#include <SDL.h>
#include <gtest/gtest.h>

#include "app/Window.h"

namespace tapway {
namespace {

SDL_Event key(Uint32 type, SDL_Keycode sym, bool repeat = false) {
  SDL_Event e{};
  e.type = type;
  e.key.keysym.sym = sym;
  e.key.repeat = repeat ? 1 : 0;
  return e;
}
SDL_Event mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
  SDL_Event e{};
  e.type = type;
  if (type == SDL_MOUSEMOTION) {
    e.motion.x = x;
    e.motion.y = y;
    e.motion.which = which;
  } else {
    e.button.x = x;
    e.button.y = y;
    e.button.button = button;
    e.button.which = which;
  }
  return e;
}
SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

class WindowEventsTest : public ::testing::Test {
 protected:
  WindowEvents feed(std::initializer_list<SDL_Event> events) {
    WindowEvents out;
    for (const SDL_Event& e : events) translateEvent(e, input, pointer, out);
    input.beginFrame();
    return out;
  }
  eng::Input input;
  PointerState pointer;
};

TEST_F(WindowEventsTest, KeysArriveByNameAndRepeatsAreNotPresses) {
  auto ev = feed({key(SDL_KEYDOWN, SDLK_SPACE), key(SDL_KEYDOWN, SDLK_a), key(SDL_KEYDOWN, SDLK_ESCAPE)});
  EXPECT_TRUE(input.tapped());  // Space is a tap
  EXPECT_TRUE(input.keyPressed("Space"));
  EXPECT_TRUE(input.keyPressed("A"));
  EXPECT_TRUE(input.backPressed());
  EXPECT_FALSE(ev.toggleFullScreen);

  feed({key(SDL_KEYDOWN, SDLK_SPACE, true), key(SDL_KEYUP, SDLK_a)});
  EXPECT_FALSE(input.tapped());
  EXPECT_FALSE(input.keyPressed("Space"));
  EXPECT_TRUE(input.keyHeld("Space"));
  EXPECT_FALSE(input.keyHeld("A"));

  ev = feed({key(SDL_KEYDOWN, SDLK_F11)});
  EXPECT_TRUE(ev.toggleFullScreen);
  EXPECT_TRUE(input.keyPressed("F11"));
  // Held F11 repeating does not flip the screen back and forth.
  EXPECT_FALSE(feed({key(SDL_KEYDOWN, SDLK_F11, true)}).toggleFullScreen);

  // Pressed and let go between two frames: one press, and not left held, so
  // the next press counts too.
  feed({key(SDL_KEYDOWN, SDLK_r), key(SDL_KEYUP, SDLK_r)});
  EXPECT_TRUE(input.keyPressed("R"));
  EXPECT_FALSE(input.keyHeld("R"));
  feed({key(SDL_KEYDOWN, SDLK_r)});
  EXPECT_TRUE(input.keyPressed("R"));
}

TEST_F(WindowEventsTest, MouseIsOnePointerAndTouchesAreNotCountedTwice) {
  feed({mouse(SDL_MOUSEMOTION, 5, 5),  // hovering is no input
        mouse(SDL_MOUSEBUTTONDOWN, 100, 200, SDL_BUTTON_RIGHT), mouse(SDL_MOUSEBUTTONDOWN, 100, 200),
        mouse(SDL_MOUSEMOTION, 110, 220), mouse(SDL_MOUSEBUTTONUP, 110, 220),
        // SDL's pretend mouse that shadows a finger.
        mouse(SDL_MOUSEBUTTONDOWN, 300, 300, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)});
  const auto& evs = input.pointerEvents();
  ASSERT_EQ(evs.size(), 3u);
  EXPECT_EQ(evs[0].kind, eng::PointerEvent::Down);
  EXPECT_EQ(evs[0].screen, (eng::Vec2{100, 200}));
  EXPECT_EQ(evs[1].kind, eng::PointerEvent::Move);
  EXPECT_EQ(evs[2].kind, eng::PointerEvent::Up);
  EXPECT_TRUE(input.tapped());
  EXPECT_FALSE(input.pointerHeld());
}

TEST_F(WindowEventsTest, FirstFingerIsThePointerInLogicalPixels) {
  // SDL's renderer hands touches over as fractions of the game area, with
  // the bars (whatever the window's shape) already taken out: (0.85, 0.25)
  // is there whether the window has bars at the sides, above or none. Read
  // as fractions of the window, a touch in a barred window would land off
  // the button under the finger.
  feed({finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f), finger(SDL_FINGERDOWN, 8, 0.9f, 0.9f),
        finger(SDL_FINGERMOTION, 8, 0.8f, 0.8f), finger(SDL_FINGERMOTION, 7, 0.85f, 0.25f),
        finger(SDL_FINGERUP, 8, 0.8f, 0.8f)});
  const auto& evs = input.pointerEvents();
  ASSERT_EQ(evs.size(), 2u);
  EXPECT_EQ(evs[0].kind, eng::PointerEvent::Down);
  EXPECT_FLOAT_EQ(evs[0].screen.x, 360);
  EXPECT_FLOAT_EQ(evs[0].screen.y, 640);
  EXPECT_EQ(evs[1].kind, eng::PointerEvent::Move);
  EXPECT_FLOAT_EQ(evs[1].screen.x, 612);
  EXPECT_FLOAT_EQ(evs[1].screen.y, 320);
  EXPECT_TRUE(input.pointerHeld());  // finger 7 is still down
}

TEST_F(WindowEventsTest, QuitAndFocusLossAreReported) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_Event focus{};
  focus.type = SDL_WINDOWEVENT;
  focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
  SDL_Event moved{};
  moved.type = SDL_WINDOWEVENT;
  moved.window.event = SDL_WINDOWEVENT_MOVED;
  EXPECT_FALSE(feed({moved}).focusLost);
  auto ev = feed({focus, quit});
  EXPECT_TRUE(ev.focusLost);
  EXPECT_TRUE(ev.quit);
  // Minimised without a focus event first (some desktops): play pauses too.
  SDL_Event minimised{};
  minimised.type = SDL_WINDOWEVENT;
  minimised.window.event = SDL_WINDOWEVENT_MINIMIZED;
  EXPECT_TRUE(feed({minimised}).focusLost);
}

TEST(WindowSizeTest, PortraitWindowFitsTheScreen) {
  struct Case {
    int usableW, usableH, w, h;
  };
  for (const Case& c : {Case{1920, 1040, 495, 880}, Case{3840, 2100, 720, 1280}, Case{1080, 2300, 720, 1280},
                        Case{400, 1000, 396, 704}}) {
    int w = 0, h = 0;
    fittedWindowSize(c.usableW, c.usableH, w, h);
    SCOPED_TRACE(std::to_string(c.usableW) + "x" + std::to_string(c.usableH));
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_LE(w, c.usableW);
    EXPECT_LE(h, c.usableH);
  }
}

TEST(WindowDrawingTest, SoftwareGlDriversAreToldFromGpus) {
  struct Case {
    const char* glRenderer;
    bool software;
  };
  for (const Case& c : {Case{"llvmpipe (LLVM 15.0.6, 256 bits)", true}, Case{"softpipe", true},
                        Case{"Software Rasterizer", true}, Case{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
                        Case{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-18-amd64)", false},
                        Case{"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false}, Case{"", false}}) {
    SCOPED_TRACE(c.glRenderer);
    EXPECT_EQ(glDrawsInSoftware(c.glRenderer), c.software);
  }
  // Only the two exact words force a way; a typo leaves the choice to the machine.
  EXPECT_EQ(drawingAsked(nullptr), Drawing::Choose);
  EXPECT_EQ(drawingAsked("gl"), Drawing::Gl);
  EXPECT_EQ(drawingAsked("software"), Drawing::Software);
  EXPECT_EQ(drawingAsked("sofware"), Drawing::Choose);
  EXPECT_EQ(drawingAsked(""), Drawing::Choose);
}

}  // namespace
}  // namespace tapway
