/*
 * Turns pointer positions from taps and drags into a value from 0 to 1, and shows it by moving the
 * anchors of the fill and the handle. Both gestures go through moveTo and setValue, which updates
 * the visuals before the bindings hear of the change.
 */
#include "engine/ui/Slider.h"

#include <algorithm>
#include <string>

#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UISystem.h"

namespace eng {

void Slider::describe(TypeBuilder<Slider>& b) {
  b.field("value", &Slider::value_);
  b.field("fill", &Slider::fill_);
  b.field("handle", &Slider::handle_);
  b.field("onValueChanged", &Slider::onValueChanged_);
  b.op("SetValue", &Slider::SetValue);
}

void Slider::awake() {
  value_ = std::clamp(value_, 0.0f, 1.0f);
  // Shown directly rather than through setValue, so the starting value reaches no binding.
  show();
  if (Button* tap = getComponent<Button>()) {
    // The button keeps this listener, so the reference is checked before `this` is used.
    ObjectRef self(&object());
    tap->addListener([this, self] {
      if (self) moveTo(engine().input().pointerPosition());
    });
  }
}

std::optional<float> Slider::valueAt(Vec2 screen) {
  const std::optional<Rect> track = engine().ui().screenRect(object());
  if (!track || track->w <= 0) return std::nullopt;
  // On a track starting at x = 100 and 400 wide, x = 200 gives 0.25; positions past either end
  // give 0 or 1.
  return std::clamp((screen.x - track->x) / track->w, 0.0f, 1.0f);
}

void Slider::moveTo(Vec2 screen) {
  if (std::optional<float> v = valueAt(screen)) setValue(*v);
}

void Slider::onBeginDrag(Vec2 screen) { moveTo(screen); }
void Slider::onDrag(Vec2 screen, Vec2) { moveTo(screen); }

void Slider::setValue(float v, bool notify) {
  // NaN fails both comparisons of clamp; it reads as empty.
  v = v >= 0.0f ? std::min(v, 1.0f) : 0.0f;
  const bool changed = v != value_;
  value_ = v;
  show();
  if (notify && changed) notifyBindings();
}

void Slider::show() {
  if (Object* f = fill_.get())
    if (auto* rt = f->getComponent<RectTransform>()) rt->setAnchorMax({value_, rt->anchorMax().y});
  if (Object* h = handle_.get())
    if (auto* rt = h->getComponent<RectTransform>()) {
      // Both x anchors get the same value, so the handle keeps its width and only moves.
      rt->setAnchorMin({value_, rt->anchorMin().y});
      rt->setAnchorMax({value_, rt->anchorMax().y});
    }
}

void Slider::notifyBindings() {
  const OpArg value{value_};
  callBindings(object(), onValueChanged_, "slider " + object().path() + ": onValueChanged", &value);
}

}  // namespace eng
