#pragma once
// The demo's runner: its Rigidbody2D carries it along; past "wrapX" (world
// units) it starts again from where it began, so it keeps meeting the gate.
// "ResetMover" (a button's binding) puts it back at the start at once.
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/TypeRegistry.h"

namespace tapway::demo {

class DemoMover : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<DemoMover>& b);

  float wrapX = 3;

  void start() override;
  void update() override;
  void ResetMover();
  int resets() const { return resets_; }

 private:
  eng::Vec3 start_;
  int resets_ = 0;
};

}  // namespace tapway::demo
