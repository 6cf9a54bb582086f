#pragma once
// The root of a UI tree, and the rect of every UI object in it.
//
// A Canvas ("Canvas": "sortingOrder") covers the whole 720 x 1280 logical
// screen and is drawn over the world; canvases with a higher sortingOrder are
// drawn later (on top), ties in order of creation. A Canvas below another
// Canvas is part of its parent's tree.
//
// A RectTransform gives a UI object its rect inside its parent's rect, as
// editors lay out UI: "anchorMin" and "anchorMax" ([x, y], 0..1 of the parent
// rect) place the anchors; "sizeDelta" (logical pixels) is how much bigger
// than the anchors the rect is; "anchoredPosition" (logical pixels) is where
// the pivot sits relative to the anchors' reference point; "pivot" ([x, y],
// 0..1 of the rect) is the point the object's localScale scales about. This
// layout space has its origin bottom-left and y up; UISystem::screenRect
// gives rects in screen space (origin top-left) like the pointer events.
// An object of the tree without a RectTransform takes its parent's rect.
// Rotation of UI objects is not drawn.
#include <cstdint>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/TypeRegistry.h"

namespace eng {

class UISystem;

class Canvas : public Component {
 public:
  ~Canvas() override;
  static void describe(TypeBuilder<Canvas>& b);
  int sortingOrder() const { return sortingOrder_; }
  void setSortingOrder(int order) { sortingOrder_ = order; }
  void awake() override;
  void onDestroy() override;

 private:
  friend class UISystem;
  int sortingOrder_ = 0;
  UISystem* ui_ = nullptr;  // set while registered
  std::uint64_t serial_ = 0;
};

// A rect in layout space: origin bottom-left, y up, logical pixels.
struct LayoutRect {
  float x = 0, y = 0, w = 0, h = 0;
};

class RectTransform : public Component {
 public:
  static void describe(TypeBuilder<RectTransform>& b);

  Vec2 anchorMin() const { return anchorMin_; }
  void setAnchorMin(Vec2 v) { anchorMin_ = v; }
  Vec2 anchorMax() const { return anchorMax_; }
  void setAnchorMax(Vec2 v) { anchorMax_ = v; }
  Vec2 pivot() const { return pivot_; }
  void setPivot(Vec2 v) { pivot_ = v; }
  Vec2 anchoredPosition() const { return anchoredPosition_; }
  void setAnchoredPosition(Vec2 v) { anchoredPosition_ = v; }
  Vec2 sizeDelta() const { return sizeDelta_; }
  void setSizeDelta(Vec2 v) { sizeDelta_ = v; }

  // This object's rect inside its parent's rect (both in layout space).
  LayoutRect layout(const LayoutRect& parent) const;

 private:
  // The data gives these as [x, y]; the field parser for points is the
  // three-number one, the third number unused.
  Vec3 anchorMin3() const { return {anchorMin_, 0}; }
  void setAnchorMin3(Vec3 v) { anchorMin_ = v.xy(); }
  Vec3 anchorMax3() const { return {anchorMax_, 0}; }
  void setAnchorMax3(Vec3 v) { anchorMax_ = v.xy(); }
  Vec3 pivot3() const { return {pivot_, 0}; }
  void setPivot3(Vec3 v) { pivot_ = v.xy(); }
  Vec3 anchoredPosition3() const { return {anchoredPosition_, 0}; }
  void setAnchoredPosition3(Vec3 v) { anchoredPosition_ = v.xy(); }
  Vec3 sizeDelta3() const { return {sizeDelta_, 0}; }
  void setSizeDelta3(Vec3 v) { sizeDelta_ = v.xy(); }

  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 anchoredPosition_;
  Vec2 sizeDelta_{100, 100};
};

}  // namespace eng
