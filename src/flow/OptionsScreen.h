#pragma once
// The player's options on the options screen, beside the full-screen
// switch: reduced motion (view turns and zooms shown as cuts), the effects
// volume, racing the level's best run as a ghost and, where the device can
// buzz, the buzz on a tap that turns or jumps. Each is kept in the store under a key of its own (core/Prefs.h),
// read where it is used, and shown here as stored whenever the screen opens.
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
  eng::ObjectRef vibrationRow;         // shown only where the device can buzz
  eng::Ref<eng::Text> vibrationText;   // "Vibration: on" or "... off"
  eng::ObjectRef ghostRow;              // the vibration row's slot; halves it where that shows
  eng::Ref<eng::Text> ghostText;       // "Ghost: on" or "... off"
  float rowGap = 12;                   // between the two halves of a shared slot (logical pixels)
  int sharedFontSize = 26;             // of the two captions in a shared slot, to keep them on one line

  void start() override;
  void onActiveChanged(bool active) override;

  // Bound to the switches and the slider.
  void ToggleReduceMotion();
  void ToggleVibration();
  void ToggleGhost();
  void SetEffectsVolume(float volume);

  static void describe(eng::TypeBuilder<OptionsScreen>& b);

 private:
  void show();
  void placeSharedRow(bool shared);
  float fullWidth_ = 0;  // of the ghost row, as the screen was made
  int fullFontSize_ = 0;  // of its caption
};

}  // namespace tapway
