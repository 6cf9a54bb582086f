/*
 * Flattens the active canvases into a list of objects with screen rects, in draw order. Drawing
 * walks that list forwards and hit testing walks it backwards, so what is drawn last is hit first;
 * both rebuild it beforehand through collect. Pointer events run through a small state machine: a
 * down remembers a button and a drag target, movement may turn the gesture into a drag, and the up
 * ends the drag or presses the button. Those targets are held as references, because the objects
 * may go between events.
 */
#include "engine/ui/UISystem.h"

#include <algorithm>

#include "engine/Engine.h"
#include "engine/Input.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Slider.h"

namespace eng {

namespace {
// How a button looks when it cannot be pressed, and while it is held down.
constexpr Color kDisabledTint{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 128 / 255.0f};
constexpr Color kPressedTint{200 / 255.0f, 200 / 255.0f, 200 / 255.0f, 1};

enum DragPhase { kBegin, kMove, kEnd };
}  // namespace

// An object's rect in its parent's layout space, and the map from that space
// to the canvas (scale and offset, from the localScale of the objects above).
struct UISystem::Frame {
  // Kept unscaled. A point v of this space lies at sx * v.x + tx, sy * v.y + ty on the canvas.
  LayoutRect local;
  float sx = 1, sy = 1, tx = 0, ty = 0;

  static Frame screen() { return {{0, 0, kLogicalWidth, kLogicalHeight}}; }

  Rect screenRect() const {
    float x0 = sx * local.x + tx, x1 = sx * (local.x + local.w) + tx;
    float y0 = sy * local.y + ty, y1 = sy * (local.y + local.h) + ty;
    // A negative scale swaps the edges; putting them back in order keeps width and height
    // positive.
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    // Flips y: on the 1280 high screen, a rect from y = 100 to 300 gets its top at 1280 - 300 =
    // 980.
    return {x0, kLogicalHeight - y1, x1 - x0, y1 - y0};
  }

  Frame child(const Object& o) const {
    const auto* rt = o.getComponent<RectTransform>();
    // The object's localScale is not applied either in this case.
    if (!rt) return *this;
    Frame f = *this;
    f.local = rt->layout(local);
    const Vec3 s = o.localScale();
    if (s.x != 1 || s.y != 1) {
      // Scaled about the pivot.
      const float px = f.local.x + f.local.w * rt->pivot().x;
      const float py = f.local.y + f.local.h * rt->pivot().y;
      // The offset keeps the pivot where it was: with px = 360, s.x = 0.5 and an unscaled parent,
      // tx is 180, and 0.5 * 360 + 180 is 360 again.
      f.tx = sx * px * (1 - s.x) + tx;
      f.ty = sy * py * (1 - s.y) + ty;
      f.sx = sx * s.x;
      f.sy = sy * s.y;
    }
    return f;
  }
};

UISystem::UISystem(Engine& engine) : engine_(engine) {}

UISystem::~UISystem() {
  // Canvases that outlive the system must not call back into it from their destructors.
  for (Canvas* c : canvases_) c->ui_ = nullptr;
}

void UISystem::addCanvas(Canvas& c) {
  if (c.ui_) return;
  c.ui_ = this;
  c.serial_ = nextSerial_++;
  canvases_.push_back(&c);
}

void UISystem::removeCanvas(Canvas& c) {
  // A canvas asks for removal both in onDestroy and in its destructor. The second request has to
  // stop here, since erasing a canvas that is not in the list is undefined.
  if (c.ui_ != this) return;
  canvases_.erase(std::find(canvases_.begin(), canvases_.end(), &c));
  c.ui_ = nullptr;
}

// --- Layout ----------------------------------------------------------------

void UISystem::collect() {
  nodes_.clear();
  roots_.clear();
  for (Canvas* c : canvases_) {
    if (!c->object().activeInHierarchy()) continue;
    bool nested = false;
    // A canvas below another is reached by visit from its ancestor; as a root of its own it would
    // be drawn twice.
    for (Object* p = c->object().parent(); p && !nested; p = p->parent()) nested = p->getComponent<Canvas>() != nullptr;
    if (!nested) roots_.push_back(c);
  }
  std::sort(roots_.begin(), roots_.end(), [](const Canvas* a, const Canvas* b) {
    // std::sort does not keep the order of equal elements, so the serial settles ties.
    return a->sortingOrder_ != b->sortingOrder_ ? a->sortingOrder_ < b->sortingOrder_ : a->serial_ < b->serial_;
  });
  // A root canvas gets the full screen, whatever RectTransform its own object has.
  for (Canvas* c : roots_) visit(c->object(), Frame::screen());
}

void UISystem::visit(Object& o, const Frame& frame) {
  // Added before its children, which puts a parent beneath them on screen.
  nodes_.push_back({&o, frame.screenRect()});
  for (Object* child : o.children())
    if (child->activeInHierarchy()) visit(*child, frame.child(*child));
}

std::optional<UISystem::Frame> UISystem::canvasFrame(Object& object) {
  // The path from the outermost canvas down to the object.
  std::vector<Object*> chain;
  std::size_t root = 0;
  bool found = false;
  for (Object* p = &object; p; p = p->parent()) {
    chain.push_back(p);
    if (p->getComponent<Canvas>()) {
      // Overwritten at each canvas on the way up, so the outermost one wins.
      root = chain.size() - 1;
      found = true;
    }
  }
  if (!found) return std::nullopt;
  Frame f = Frame::screen();
  // Starts just below the canvas, whose frame is the screen itself. With root = 2 it applies
  // chain[1], then chain[0].
  for (std::size_t i = root; i-- > 0;) f = f.child(*chain[i]);
  return f;
}

std::optional<Rect> UISystem::screenRect(Object& object) {
  if (!object.activeInHierarchy()) return std::nullopt;
  const auto f = canvasFrame(object);
  if (!f) return std::nullopt;
  return f->screenRect();
}

LayoutRect UISystem::layoutRect(const Object& object) {
  std::vector<const Object*> chain;
  std::size_t root = 0;
  // For a canvas, or an object under none, root stays 0 or marks the canvas itself, and the result
  // is the whole screen when nothing lies below it.
  for (const Object* p = &object; p; p = p->parent()) {
    chain.push_back(p);
    if (p->getComponent<Canvas>()) root = chain.size() - 1;
  }
  LayoutRect r{0, 0, kLogicalWidth, kLogicalHeight};
  for (std::size_t i = root; i-- > 0;)
    if (const auto* rt = chain[i]->getComponent<RectTransform>()) r = rt->layout(r);
  return r;
}

std::vector<UISystem::Drawn> UISystem::drawnUnder(Object& root, const std::function<bool(const Object&)>& leaveOut) {
  std::vector<Drawn> drawn;
  const auto f = canvasFrame(root);
  if (!f) return drawn;
  const Rect screen{0, 0, kLogicalWidth, kLogicalHeight};
  std::vector<std::pair<Object*, Frame>> stack{{&root, *f}};
  while (!stack.empty()) {
    auto [o, frame] = stack.back();
    stack.pop_back();
    const Rect rect = frame.screenRect();
    // Only this object's graphics are skipped when off screen; its children are still visited, as
    // they may reach back onto it.
    if (rect.overlaps(screen))
      for (const auto& c : o->components())
        if (auto* g = dynamic_cast<Graphic*>(c.get())) drawn.push_back({g, rect});
    // Children pushed last first: they come out in draw order.
    const auto& children = o->children();
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if ((*it)->activeSelf() && !(leaveOut && leaveOut(**it))) stack.emplace_back(*it, frame.child(**it));
  }
  return drawn;
}

bool UISystem::DrawInSteps::step(ScreenPainter& painter) {
  if (next_ < drawn_.size()) {
    // The list holds bare pointers, so the graphics must live until the last step.
    const Drawn& d = drawn_[next_++];
    d.graphic->draw(painter, d.rect, Color{});
  }
  return next_ >= drawn_.size();
}

Object* UISystem::hitTest(Vec2 screen) {
  collect();
  // Back to front in draw order: the first match is the topmost. Graphics that are no raycast
  // targets let the pointer through to what lies beneath.
  for (auto it = nodes_.rbegin(); it != nodes_.rend(); ++it) {
    if (!it->rect.contains(screen)) continue;
    for (const auto& c : it->object->components()) {
      auto* g = dynamic_cast<Graphic*>(c.get());
      if (g && g->raycastTarget()) return it->object;
    }
  }
  return nullptr;
}

// --- Drawing ---------------------------------------------------------------

void UISystem::drawOverlay(ScreenPainter& painter) {
  collect();
  Button* held = dragging_ ? nullptr : pressed_.get();
  for (const Node& n : nodes_) {
    // Set anew for each object, so a button tints the graphics on its own object and not a label
    // on a child.
    Color tint;
    if (auto* b = n.object->getComponent<Button>()) {
      if (!b->interactable())
        tint = kDisabledTint;
      else if (b == held)
        tint = kPressedTint;
    }
    for (const auto& c : n.object->components())
      if (auto* g = dynamic_cast<Graphic*>(c.get())) g->draw(painter, n.rect, tint);
  }
}

// --- Pointer events --------------------------------------------------------

Button* UISystem::buttonAt(Object* target) const {
  for (Object* p = target; p; p = p->parent())
    if (auto* b = p->getComponent<Button>()) return b;
  return nullptr;
}

Object* UISystem::dragTargetAt(Object* target) const {
  for (Object* p = target; p; p = p->parent())
    for (const auto& c : p->components())
      if (dynamic_cast<DragHandler*>(c.get())) return p;
  return nullptr;
}

void UISystem::dispatch(Input& input) {
  for (const PointerEvent& e : input.pointerEvents()) {
    switch (e.kind) {
      case PointerEvent::Down:
        if (pointerDown(e.screen)) input.claimPointerDown();
        break;
      case PointerEvent::Move: pointerMove(e.screen); break;
      case PointerEvent::Up: pointerUp(e.screen); break;
    }
  }
}

bool UISystem::pointerDown(Vec2 p) {
  // A down without an up before it (a lost release) ends that gesture first.
  if (down_) {
    // The lost release has no position of its own, so the drag ends at the last one reported.
    if (dragging_) sendDrag(kEnd, lastAt_, {});
    down_ = dragging_ = false;
  }
  down_ = true;
  dragging_ = false;
  downAt_ = lastAt_ = p;
  Object* hit = hitTest(p);
  // The nearest button counts even when it is not interactable, so a press on it does not pass to
  // a button further up.
  pressed_ = Ref<Button>(buttonAt(hit));
  dragTarget_ = ObjectRef(dragTargetAt(hit));
  return hit != nullptr;
}

void UISystem::pointerMove(Vec2 p) {
  if (!down_) return;
  // Exactly 10 pixels is still a press: from (100, 100) to (106, 108) starts no drag. Without a
  // drag target none ever starts, and the press survives any distance.
  if (!dragging_ && dragTarget_ && (p - downAt_).length() > kDragThreshold) {
    dragging_ = true;
    pressed_ = {};
    sendDrag(kBegin, p, {});
  }
  // The delta runs from the last reported position, not from the down: a down at x = 100 with
  // moves to 106 and 112 begins the drag at 112 with a delta of 6.
  if (dragging_) sendDrag(kMove, p, p - lastAt_);
  lastAt_ = p;
}

void UISystem::pointerUp(Vec2 p) {
  if (!down_) return;
  // A release away from the last reported position moved there first.
  if (!(p == lastAt_)) pointerMove(p);
  // Read after the move above, which may itself have started a drag and cleared the press.
  const bool wasDragging = dragging_;
  Button* b = pressed_.get();
  // Cleared before any handler or binding runs, so dragging() is already false for them.
  down_ = dragging_ = false;
  pressed_ = {};
  if (wasDragging) {
    sendDrag(kEnd, p, {});
  } else if (b && buttonAt(hitTest(p)) == b) {
    b->press();
  }
  // Cleared last, as sendDrag reads it to deliver the end.
  dragTarget_ = {};
}

void UISystem::sendDrag(int phase, Vec2 p, Vec2 delta) {
  Object* o = dragTarget_.get();
  // A target that has gone or been hidden during the drag hears nothing.
  if (!o || !o->activeInHierarchy()) return;
  // The handlers first, then the calls: a handler may add components.
  std::vector<std::pair<Component*, DragHandler*>> handlers;
  for (const auto& c : o->components())
    if (auto* h = dynamic_cast<DragHandler*>(c.get())) handlers.emplace_back(c.get(), h);
  ObjectRef alive(o);
  for (const auto& entry : handlers) {
    // Plain variables: the lambdas below capture them (not every compiler
    // the game is built with captures a structured binding).
    Component* comp = entry.first;
    DragHandler* h = entry.second;
    // An earlier handler may have destroyed the object, and the collected pointers with it.
    if (!alive) break;
    switch (phase) {
      case kBegin: Scene::guarded("onBeginDrag", comp, [&] { h->onBeginDrag(p); }); break;
      case kMove: Scene::guarded("onDrag", comp, [&] { h->onDrag(p, delta); }); break;
      case kEnd: Scene::guarded("onEndDrag", comp, [&] { h->onEndDrag(p); }); break;
    }
  }
}

// Registers the component types under the names the data uses. Graphic is left out: it is
// abstract, and Image and Text inherit its fields.
void installUI(Engine& engine) {
  auto& t = engine.types();
  t.add<Canvas>("Canvas");
  t.add<RectTransform>("RectTransform");
  t.add<Image>("Image");
  t.add<Text>("Text");
  t.add<Button>("Button");
  t.add<ScrollRect>("ScrollRect");
  t.add<Slider>("Slider");
}

}  // namespace eng
