/*
 * Keeps each Canvas registered with the UISystem from awake until it goes, and computes a
 * RectTransform's rect from its parent's. Once onDestroy has run, ui_ is null, so the destructor's
 * own removal does nothing.
 */
#include "engine/ui/Canvas.h"

#include "engine/Engine.h"
#include "engine/ui/UISystem.h"

namespace eng {

Canvas::~Canvas() {
  if (ui_) ui_->removeCanvas(*this);
}

void Canvas::describe(TypeBuilder<Canvas>& b) { b.field("sortingOrder", &Canvas::sortingOrder_); }

void Canvas::awake() { engine().ui().addCanvas(*this); }

void Canvas::onDestroy() {
  if (ui_) ui_->removeCanvas(*this);
}

void RectTransform::describe(TypeBuilder<RectTransform>& b) {
  // Each point goes through a three-number setter and getter pair, which drops or zero-fills the
  // third.
  b.property("anchorMin", &RectTransform::setAnchorMin3, &RectTransform::anchorMin3);
  b.property("anchorMax", &RectTransform::setAnchorMax3, &RectTransform::anchorMax3);
  b.property("pivot", &RectTransform::setPivot3, &RectTransform::pivot3);
  b.property("anchoredPosition", &RectTransform::setAnchoredPosition3, &RectTransform::anchoredPosition3);
  b.property("sizeDelta", &RectTransform::setSizeDelta3, &RectTransform::sizeDelta3);
}

// With default values in a parent of 720 x 1280, both anchors fall on (360, 640), so the size is
// sizeDelta alone: 100 x 100 at (310, 590).
LayoutRect RectTransform::layout(const LayoutRect& p) const {
  const float ax0 = p.x + p.w * anchorMin_.x, ax1 = p.x + p.w * anchorMax_.x;
  const float ay0 = p.y + p.h * anchorMin_.y, ay1 = p.y + p.h * anchorMax_.y;
  LayoutRect r;
  r.w = ax1 - ax0 + sizeDelta_.x;
  r.h = ay1 - ay0 + sizeDelta_.y;
  // The pivot lands at the point of the anchor box with the pivot's
  // fractions, moved by anchoredPosition.
  const float px = ax0 + (ax1 - ax0) * pivot_.x + anchoredPosition_.x;
  const float py = ay0 + (ay1 - ay0) * pivot_.y + anchoredPosition_.y;
  r.x = px - r.w * pivot_.x;
  r.y = py - r.h * pivot_.y;
  return r;
}

}  // namespace eng
