#pragma once
// Screen-space UI: lays out the canvases, draws them over the world, and
// delivers the frame's pointer events to buttons and drag handlers.
//
// Order on screen: canvases by sortingOrder (then creation), and inside a
// canvas parents before children and earlier siblings before later ones, so
// the last drawn is on top. Pointer events go to the topmost raycast target
// (an active Image or Text with raycastTarget) under the pointer:
//   down  remembers the button at or above the target (nearest first) and
//         the drag handler at or above it; a down on any target is the UI's,
//         so it is no tap of the game (Input::claimPointerDown);
//   move  past kDragThreshold from where it went down starts a drag (begin,
//         then drag with each move), which cancels the press;
//   up    ends a drag, or presses the remembered button if the target under
//         the pointer now still belongs to it.
// Positions are logical pixels, origin top-left (Input's pointer events).
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/render/Geometry.h"
#include "engine/render/ScreenOverlay.h"

namespace eng {

class Engine;
class Input;
class Object;
class Canvas;
class Button;
class Graphic;
struct LayoutRect;

class UISystem final : public ScreenOverlay {
 public:
  // How far (logical pixels) the pointer moves after going down before it
  // counts as a drag rather than a press.
  static constexpr float kDragThreshold = 10;

  explicit UISystem(Engine& engine);
  ~UISystem();
  UISystem(const UISystem&) = delete;
  UISystem& operator=(const UISystem&) = delete;

  // Delivers this frame's pointer events (presses, drags) and takes the
  // downs that land on the UI out of the game's taps.
  void dispatch(Input& input);
  // The topmost raycast target under a screen position, or nullptr.
  Object* hitTest(Vec2 screen);
  // An active UI object's rect on screen (logical pixels, origin top-left);
  // nullopt when it is inactive or not under a canvas.
  std::optional<Rect> screenRect(Object& object);
  // The rect an object is laid out at inside its parent (layout space),
  // whether it is active or not and with scale left out: the size a scroll
  // view's pages are measured by, even while its canvas is hidden.
  static LayoutRect layoutRect(const Object& object);
  // What drawing `root` would draw as things stand, `root` taken as shown:
  // each graphic of it and of its active children with its rect on screen,
  // in draw order, leaving out those wholly off screen and the objects
  // `leaveOut` says (with what is under them). A screen about to be shown
  // (of a scene built behind the one shown, not yet woken) can be drawn
  // with Renderer::readier() from it ahead of its first frame.
  struct Drawn {
    Graphic* graphic;
    Rect rect;
  };
  static std::vector<Drawn> drawnUnder(Object& root, const std::function<bool(const Object&)>& leaveOut = {});
  // Draws what drawnUnder listed, a graphic a call (readying a screen a
  // share at a time); true once all are drawn.
  class DrawInSteps {
   public:
    explicit DrawInSteps(std::vector<Drawn> drawn) : drawn_(std::move(drawn)) {}
    bool step(ScreenPainter& painter);

   private:
    std::vector<Drawn> drawn_;
    std::size_t next_ = 0;
  };
  // True between a drag's begin and its end.
  bool dragging() const { return dragging_; }

  // Draws every active canvas; the renderer calls it after the world.
  void drawOverlay(ScreenPainter& painter) override;

  // Bookkeeping of the canvases (they call these).
  void addCanvas(Canvas& c);
  void removeCanvas(Canvas& c);

 private:
  struct Frame;
  struct Node {
    Object* object;
    Rect rect;
  };
  void collect();
  void visit(Object& o, const Frame& parent);
  // The frame `object` is laid out in, down from the outermost canvas above
  // it; none when no canvas holds it.
  static std::optional<Frame> canvasFrame(Object& object);
  Button* buttonAt(Object* target) const;
  Object* dragTargetAt(Object* target) const;
  // True when the pointer went down on a raycast target.
  bool pointerDown(Vec2 p);
  void pointerMove(Vec2 p);
  void pointerUp(Vec2 p);
  void sendDrag(int phase, Vec2 p, Vec2 delta);

  Engine& engine_;
  std::vector<Canvas*> canvases_;
  std::uint64_t nextSerial_ = 1;
  // Every UI object of the active canvases in draw order (rebuilt for each
  // draw and each pointer event; the buffers keep their capacity).
  std::vector<Node> nodes_;
  std::vector<Canvas*> roots_;

  // The pointer since it went down.
  bool down_ = false;
  bool dragging_ = false;
  Vec2 downAt_, lastAt_;
  Ref<Button> pressed_;
  ObjectRef dragTarget_;
};

}  // namespace eng
