#pragma once
// The screen the game is shown on, as the game may change it: whether it
// fills the whole display, its size, and the two ways to switch. The app's
// window implements it; without a window the engine's HeadlessDisplay
// stands in. Sizes are in the window system's units (pixels on an ordinary
// desktop).
namespace eng {

struct ScreenSize {
  int width = 0;
  int height = 0;
  constexpr bool operator==(const ScreenSize&) const = default;
};

class Display {
 public:
  virtual ~Display() = default;

  virtual bool fullScreen() const = 0;
  // The size the game is shown at now: the window's, or the display's while
  // full screen.
  virtual ScreenSize size() const = 0;
  // Leaves full screen (if on) and gives the window this size.
  virtual void setWindowed(int width, int height) = 0;
  // Fills the display at its own (desktop) resolution.
  virtual void setFullScreen() = 0;
};

}  // namespace eng
