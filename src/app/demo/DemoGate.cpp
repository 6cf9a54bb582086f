/*
 * Keeps a label in step with a running count: start() and each trigger entry both redraw it
 * through show().
 */
#include "app/demo/DemoGate.h"

#include "engine/audio/AudioSource.h"
#include "engine/ui/Graphic.h"

namespace tapway::demo {

void DemoGate::describe(eng::TypeBuilder<DemoGate>& b) {
  b.field("prefix", &DemoGate::prefix);
  b.field("label", &DemoGate::label);
  b.field("sound", &DemoGate::sound);
  b.field("count", &DemoGate::count_);
}

void DemoGate::start() { show(); }

void DemoGate::onTriggerEnter(eng::Collider2D&) {
  ++count_;
  show();
  // An unset sound is skipped, and the entry still counts.
  if (auto* source = sound.get()) source->play();
}

void DemoGate::show() {
  if (auto* text = label.get()) text->setText(prefix + std::to_string(count_));
}

}  // namespace tapway::demo
