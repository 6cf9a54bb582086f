/*
 * Gathers key and pointer events as they arrive and turns them into one frame's state. The event
 * calls only add to pending data; beginFrame replays it in arrival order, and the key queries
 * answer from that result until the next beginFrame.
 */
#include "engine/Input.h"

namespace eng {

void Input::keyDown(std::string name) {
  if (name == "Space") pendingTap_ = true;
  pendingKeys_.push_back({std::move(name), true});
}

void Input::keyUp(const std::string& name) { pendingKeys_.push_back({name, false}); }

void Input::pointerDown(Vec2 p) { pendingEvents_.push_back({PointerEvent::Down, p}); }
void Input::pointerMove(Vec2 p) { pendingEvents_.push_back({PointerEvent::Move, p}); }
void Input::pointerUp(Vec2 p) { pendingEvents_.push_back({PointerEvent::Up, p}); }
void Input::tap() { pendingTap_ = true; }

void Input::beginFrame() {
  pressedThisFrame_.clear();
  for (auto& k : pendingKeys_) {
    if (!k.down) {
      // A key that goes down and up between two frames still counts as pressed, though not as
      // held.
      held_.erase(k.name);
      continue;
    }
    // Key repeat from the OS does not count as a new press.
    if (held_.insert(k.name).second) pressedThisFrame_.insert(std::move(k.name));
  }
  pendingKeys_.clear();
  tapped_ = pendingTap_;
  pendingTap_ = false;
  frameEvents_.swap(pendingEvents_);
  // After the swap this list holds the previous frame's events, so clearing it loses nothing new.
  pendingEvents_.clear();
  pointerTaps_ = 0;
  for (const auto& e : frameEvents_) {
    pointerPos_ = e.screen;
    if (e.kind == PointerEvent::Down) {
      pointerHeld_ = true;
      ++pointerTaps_;
    }
    if (e.kind == PointerEvent::Up) pointerHeld_ = false;
  }
}

bool Input::keyPressed(std::string_view name) const { return pressedThisFrame_.find(name) != pressedThisFrame_.end(); }
bool Input::keyHeld(std::string_view name) const { return held_.find(name) != held_.end(); }

}  // namespace eng
