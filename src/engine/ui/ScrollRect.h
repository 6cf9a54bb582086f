#pragma once
// Dragging in the UI.
//
// A drag starts when the pointer, having gone down on an object, moves more
// than UISystem::kDragThreshold logical pixels; it goes to the nearest object
// at or above the one pressed that has a ScrollRect or another DragHandler,
// and every DragHandler component on that object hears it. A drag that has
// started presses no button. Positions and deltas are logical screen pixels,
// origin top-left, y down.
//
// "ScrollRect": "content" (object path of the RectTransform that moves),
// "horizontal", "vertical" (which way it may move; both default true). The
// content follows the pointer without limits or inertia; a component beside
// it (the level carousel) snaps it into place.
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/TypeRegistry.h"

namespace eng {

class DragHandler {
 public:
  virtual ~DragHandler() = default;
  virtual void onBeginDrag(Vec2 /*screen*/) {}
  virtual void onDrag(Vec2 /*screen*/, Vec2 /*delta*/) {}
  virtual void onEndDrag(Vec2 /*screen*/) {}
};

class ScrollRect : public Component, public DragHandler {
 public:
  static void describe(TypeBuilder<ScrollRect>& b);
  ObjectRef content() const { return content_; }
  void setContent(ObjectRef c) { content_ = c; }
  bool horizontal() const { return horizontal_; }
  void setHorizontal(bool on) { horizontal_ = on; }
  bool vertical() const { return vertical_; }
  void setVertical(bool on) { vertical_ = on; }

  void onDrag(Vec2 screen, Vec2 delta) override;

 private:
  ObjectRef content_;
  bool horizontal_ = true;
  bool vertical_ = true;
};

}  // namespace eng
