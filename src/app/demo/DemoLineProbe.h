#pragma once
// Looks ahead of its object every frame with a line cast of "length" world
// units along the way its Rigidbody2D moves (or its own x axis when it
// stands still) and writes "prefix" + the name of what it sees - or
// "nothing" - into the "label" text.
#include <string>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"

namespace eng {
class Text;
}

namespace tapway::demo {

class DemoLineProbe : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<DemoLineProbe>& b);

  float length = 3;
  std::string prefix = "Ahead: ";
  eng::Ref<eng::Text> label;

  void update() override;
  const std::string& seen() const { return seen_; }

 private:
  std::string seen_;
};

}  // namespace tapway::demo
