#include "flow/OptionsScreen.h"

#include <algorithm>

#include "core/Prefs.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/audio/AudioSystem.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"

namespace tapway {

void OptionsScreen::start() { show(); }

void OptionsScreen::onActiveChanged(bool active) {
  if (active) show();
}

void OptionsScreen::show() {
  const eng::Store& store = engine().store();
  if (eng::Text* t = reduceMotionText.get())
    t->setText(readReduceMotion(store) ? "Reduce motion: on" : "Reduce motion: off");
  if (eng::Slider* s = effectsVolume.get()) s->setValue(readEffectsVolume(store), /*notify=*/false);
  if (eng::Object* row = vibrationRow.get()) row->setActive(engine().haptics().canBuzz());
  if (eng::Text* t = vibrationText.get()) t->setText(readVibration(store) ? "Vibration: on" : "Vibration: off");
}

void OptionsScreen::ToggleReduceMotion() {
  eng::Store& store = engine().store();
  store.setInt(keys::OptReduceMotion, readReduceMotion(store) ? 0 : 1);
  show();
}

void OptionsScreen::ToggleVibration() {
  eng::Store& store = engine().store();
  store.setInt(keys::OptVibration, readVibration(store) ? 0 : 1);
  show();
}

void OptionsScreen::SetEffectsVolume(float volume) {
  engine().store().setFloat(keys::OptEffectsVolume, volume >= 0.0f ? std::min(volume, 1.0f) : 0.0f);
  // Heard at once, by every source (the sound manager reads it again before
  // each of its effects).
  engine().audio().setMasterVolume(readEffectsVolume(engine().store()));
}

void OptionsScreen::describe(eng::TypeBuilder<OptionsScreen>& b) {
  b.field("reduceMotionText", &OptionsScreen::reduceMotionText);
  b.field("effectsVolume", &OptionsScreen::effectsVolume);
  b.field("vibrationRow", &OptionsScreen::vibrationRow);
  b.field("vibrationText", &OptionsScreen::vibrationText);
  b.op("ToggleReduceMotion", &OptionsScreen::ToggleReduceMotion);
  b.op("ToggleVibration", &OptionsScreen::ToggleVibration);
  b.op("SetEffectsVolume", &OptionsScreen::SetEffectsVolume);
}

}  // namespace tapway
