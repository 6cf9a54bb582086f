#pragma once
// A horizontal slider: a value from 0 (left end) to 1 (right end) set by
// dragging along it or tapping it, with no keyboard.
//
// "Slider": "value" (default 1), "fill" (object path of a RectTransform
//   whose right anchor follows the value: the part of the track that is
//   full), "handle" (a RectTransform whose x anchors follow the value),
//   "onValueChanged": bindings as a Button's "onClick", each called with the
//   new value as its float argument (the data gives a number argument, as a
//   binding to an operation taking a number must; it is replaced).
// The track is the slider's own rect; it needs a raycast target (an Image)
// on it or below it to be hit. A tap needs a Button on the same object:
// the slider goes to where the pointer came up when the button is pressed.
// A drag sets the value from its first movement on.
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/TypeRegistry.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"

namespace eng {

class Slider : public Component, public DragHandler {
 public:
  static void describe(TypeBuilder<Slider>& b);

  float value() const { return value_; }
  // Moves the slider to `v` (brought into [0, 1]; NaN is 0) and shows it;
  // with `notify`, the bindings hear a value that changed.
  void setValue(float v, bool notify = true);
  // The value under a screen position: the fraction of the track's width
  // left of it, or nullopt when the slider is not on screen.
  std::optional<float> valueAt(Vec2 screen);

  void awake() override;
  void onBeginDrag(Vec2 screen) override;
  void onDrag(Vec2 screen, Vec2 delta) override;

 private:
  void show();
  void notifyBindings();
  void moveTo(Vec2 screen);
  // Bound as an operation: the value without telling the bindings.
  void SetValue(float v) { setValue(v, false); }

  float value_ = 1;
  ObjectRef fill_;
  ObjectRef handle_;
  std::vector<ClickBinding> onValueChanged_;
};

}  // namespace eng
