#pragma once
// The demo's trigger: counts what enters it, shows "prefix" + the count in
// the "label" text and plays a beep through its "sound" source.
#include <string>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"

namespace eng {
class Text;
class AudioSource;
}  // namespace eng

namespace tapway::demo {

class DemoGate : public eng::Component {
 public:
  static void describe(eng::TypeBuilder<DemoGate>& b);

  std::string prefix = "Gate: ";
  eng::Ref<eng::Text> label;
  eng::Ref<eng::AudioSource> sound;

  void start() override;
  void onTriggerEnter(eng::Collider2D& other) override;
  int count() const { return count_; }

 private:
  void show();
  int count_ = 0;
};

}  // namespace tapway::demo
