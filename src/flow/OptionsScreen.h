#pragma once
// The player's options on the options screen, beside the full-screen
// switch: reduced motion (view turns and zooms shown as cuts) and the
// effects volume. Each is kept in the store under a key of its own
// (core/Prefs.h), read where it is used, and shown here as stored whenever
// the screen opens.
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"

namespace eng {
class Slider;
class Text;
}  // namespace eng

namespace tapway {

class OptionsScreen : public eng::Component {
 public:
  eng::Ref<eng::Text> reduceMotionText;  // the switch's caption: "Reduce motion: on" or "... off"
  eng::Ref<eng::Slider> effectsVolume;

  void start() override;
  void onActiveChanged(bool active) override;

  // Bound to the switch and the slider.
  void ToggleReduceMotion();
  void SetEffectsVolume(float volume);

  static void describe(eng::TypeBuilder<OptionsScreen>& b);

 private:
  void show();
};

}  // namespace tapway
