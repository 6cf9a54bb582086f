/*
 * Drags the content along by adding each pointer delta to its anchoredPosition, on the enabled
 * axes only.
 */
#include "engine/ui/ScrollRect.h"

#include "engine/ui/Canvas.h"

namespace eng {

void ScrollRect::describe(TypeBuilder<ScrollRect>& b) {
  b.field("content", &ScrollRect::content_);
  b.field("horizontal", &ScrollRect::horizontal_);
  b.field("vertical", &ScrollRect::vertical_);
}

void ScrollRect::onDrag(Vec2, Vec2 delta) {
  // Looked up again on each drag, so content that is gone simply stops moving.
  Object* c = content_.get();
  if (!c) return;
  auto* rt = c->getComponent<RectTransform>();
  if (!rt) return;
  // Screen y runs down, layout y up.
  Vec2 p = rt->anchoredPosition();
  if (horizontal_) p.x += delta.x;
  if (vertical_) p.y -= delta.y;
  rt->setAnchoredPosition(p);
}

}  // namespace eng
