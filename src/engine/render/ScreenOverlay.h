#pragma once
// Something drawn over the world at the end of every frame (the UI): the
// renderer calls it after the sprites, with itself as the painter.
namespace eng {

class ScreenPainter;

class ScreenOverlay {
 public:
  virtual void drawOverlay(ScreenPainter& painter) = 0;

 protected:
  ~ScreenOverlay() = default;
};

}  // namespace eng
