#include "engine/Input.h"

namespace eng {

void Input::keyDown(std::string name) {
  if (name == "Space") pendingTap_ = true;
  pendingDown_.push_back(std::move(name));
}

void Input::keyUp(const std::string& name) {
  auto it = held_.find(name);
  if (it != held_.end()) held_.erase(it);
}

void Input::pointerDown(Vec2 p) {
  pendingTap_ = true;
  pendingEvents_.push_back({PointerEvent::Down, p});
}
void Input::pointerMove(Vec2 p) { pendingEvents_.push_back({PointerEvent::Move, p}); }
void Input::pointerUp(Vec2 p) { pendingEvents_.push_back({PointerEvent::Up, p}); }
void Input::tap() { pendingTap_ = true; }

void Input::beginFrame() {
  pressedThisFrame_.clear();
  for (auto& k : pendingDown_) {
    // Key repeat from the OS does not count as a new press.
    if (held_.insert(k).second) pressedThisFrame_.insert(k);
  }
  pendingDown_.clear();
  tapped_ = pendingTap_;
  pendingTap_ = false;
  frameEvents_.swap(pendingEvents_);
  pendingEvents_.clear();
  for (const auto& e : frameEvents_) {
    pointerPos_ = e.screen;
    if (e.kind == PointerEvent::Down) pointerHeld_ = true;
    if (e.kind == PointerEvent::Up) pointerHeld_ = false;
  }
}

bool Input::keyPressed(std::string_view name) const { return pressedThisFrame_.find(name) != pressedThisFrame_.end(); }
bool Input::keyHeld(std::string_view name) const { return held_.find(name) != held_.end(); }

}  // namespace eng
