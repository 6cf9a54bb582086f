#pragma once
// Input as the game sees it, sampled once at the start of each frame.
//
// A tap is the primary pointer going down this frame: the left mouse button,
// a touch, or Space on a keyboard. A pointer that goes down on the UI (any
// raycast target of an active canvas: a button, interactable or not, a
// panel, a label) is the UI's and is no tap of the game, so pressing the
// sound toggle does not also turn the runner. The back key is Escape
// (Android's back key arrives as Escape too). Other keys are read by name
// ("A", "R", "F11").
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace eng {

struct PointerEvent {
  enum Kind { Down, Move, Up } kind;
  Vec2 screen;  // logical screen pixels, origin top-left
};

class Input {
 public:
  // --- Fed by the window (or the scenario runner) between frames. ---
  void keyDown(std::string name);
  void keyUp(const std::string& name);
  void pointerDown(Vec2 screen);
  void pointerMove(Vec2 screen);
  void pointerUp(Vec2 screen);
  // A tap with no position (Space, the scenario's "tap"): counts as the
  // pointer going down but is never seen by buttons.
  void tap();

  // --- Frame boundary: the engine calls this first thing each frame. ---
  void beginFrame();
  // The UI took one of this frame's pointer downs (it landed on a raycast
  // target); the UI calls this before any component reads the frame.
  void claimPointerDown() {
    if (pointerTaps_ > 0) --pointerTaps_;
  }

  // --- Read by components during the frame. ---
  bool tapped() const { return tapped_ || pointerTaps_ > 0; }
  bool backPressed() const { return keyPressed("Escape"); }
  bool keyPressed(std::string_view name) const;
  bool keyHeld(std::string_view name) const;
  bool pointerHeld() const { return pointerHeld_; }
  Vec2 pointerPosition() const { return pointerPos_; }
  // Pointer events of this frame for the UI, in order.
  const std::vector<PointerEvent>& pointerEvents() const { return frameEvents_; }

 private:
  // Pending (arrived since the last frame) and current-frame state.
  // Key changes in the order they came: a key pressed and let go between
  // two frames is one press and is not left held.
  struct KeyChange {
    std::string name;
    bool down;
  };
  std::vector<KeyChange> pendingKeys_;
  std::vector<PointerEvent> pendingEvents_;
  bool pendingTap_ = false;  // Space or a tap without a position

  std::set<std::string, std::less<>> held_;
  std::set<std::string, std::less<>> pressedThisFrame_;
  std::vector<PointerEvent> frameEvents_;
  bool tapped_ = false;  // a tap without a position this frame
  int pointerTaps_ = 0;  // pointer downs this frame the UI did not take
  bool pointerHeld_ = false;
  Vec2 pointerPos_;
};

}  // namespace eng
