// The window as the game's display, on SDL's dummy video driver (no screen
// needed): full screen and back to a window of a given size, and F11's
// toggle back to the size from before.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "app/Window.h"

namespace tapway {
namespace {

TEST(WindowDisplayTest, FullScreenAndBackToAWindowOfTheSizeAsked) {
  // The driver is chosen when video starts; the other tests keep theirs.
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  std::unique_ptr<Window> window;
  try {
    window = std::make_unique<Window>();
  } catch (const std::exception& e) {
    ::unsetenv("SDL_VIDEODRIVER");
    GTEST_SKIP() << "no dummy video driver: " << e.what();
  }
  ::unsetenv("SDL_VIDEODRIVER");
  eng::Display& display = *window;
  const eng::ScreenSize opened = display.size();
  EXPECT_FALSE(display.fullScreen());
  display.setFullScreen();
  EXPECT_TRUE(display.fullScreen());
  display.setWindowed(360, 640);
  EXPECT_FALSE(display.fullScreen());
  EXPECT_EQ(display.size(), (eng::ScreenSize{360, 640}));
  window->toggleFullScreen();
  EXPECT_TRUE(display.fullScreen());
  window->toggleFullScreen();
  EXPECT_FALSE(display.fullScreen());
  EXPECT_EQ(display.size(), (eng::ScreenSize{360, 640}));
  EXPECT_NE(opened, (eng::ScreenSize{}));
}

}  // namespace
}  // namespace tapway
