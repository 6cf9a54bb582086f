#pragma once
// The display of a run without a window (headless runs, tests): it takes
// every request at once, so what the game asked for can be read back, and
// keeps the list of requests in order.
#include <vector>

#include "engine/Display.h"
#include "engine/render/Geometry.h"

namespace eng {

class HeadlessDisplay : public Display {
 public:
  struct Request {
    bool fullScreen = false;
    ScreenSize size;  // asked for when windowed; the desktop's when full screen
    constexpr bool operator==(const Request&) const = default;
  };

  // Opens windowed at `window` on a desktop of `desktop`.
  explicit HeadlessDisplay(ScreenSize window = {kLogicalWidth, kLogicalHeight}, ScreenSize desktop = {1920, 1080})
      : size_(window), desktop_(desktop) {}

  bool fullScreen() const override { return fullScreen_; }
  ScreenSize size() const override { return fullScreen_ ? desktop_ : size_; }
  void setWindowed(int width, int height) override;
  void setFullScreen() override;

  // What a player does with the mouse: the window gets a new size (no
  // request is recorded).
  void resize(ScreenSize window) { size_ = window; }
  ScreenSize desktop() const { return desktop_; }
  const std::vector<Request>& requests() const { return requests_; }

 private:
  bool fullScreen_ = false;
  ScreenSize size_;
  ScreenSize desktop_;
  std::vector<Request> requests_;
};

}  // namespace eng
