/*
 * Moves its object back to the position saved in start(), either past a limit or on request.
 */
#include "app/demo/DemoMover.h"

#include "engine/Object.h"

namespace tapway::demo {

void DemoMover::describe(eng::TypeBuilder<DemoMover>& b) {
  b.field("wrapX", &DemoMover::wrapX);
  b.field("resets", &DemoMover::resets_);
  b.op("ResetMover", &DemoMover::ResetMover);
}

void DemoMover::start() { start_ = object().position(); }

void DemoMover::update() {
  // Wrapping leaves resets_ alone; only ResetMover() counts.
  if (object().position().x > wrapX) object().setPosition(start_);
}

void DemoMover::ResetMover() {
  object().setPosition(start_);
  ++resets_;
}

}  // namespace tapway::demo
