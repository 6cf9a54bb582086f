/*
 * Shows the stored options and writes back the player's changes. The store is the only holder of
 * the values: a toggle flips the stored one and calls show(), which reads everything again and
 * rewrites the captions. show() also lays out the slot that the ghost and vibration switches
 * share, according to whether the device can buzz. The volume slider takes a path of its own,
 * storing a limited value and applying it to the audio system at once.
 */
#include "flow/OptionsScreen.h"

#include <algorithm>

#include "core/Prefs.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/audio/AudioSystem.h"
#include "engine/store/Store.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"

namespace tapway {

void OptionsScreen::start() { show(); }

// Reads the store again at each opening, so a value changed elsewhere meanwhile is shown
// correctly.
void OptionsScreen::onActiveChanged(bool active) {
  if (active) show();
}

void OptionsScreen::show() {
  const eng::Store& store = engine().store();
  if (eng::Text* t = reduceMotionText.get())
    t->setText(readReduceMotion(store) ? "Reduce motion: on" : "Reduce motion: off");
  // Without notify the slider does not call SetEffectsVolume(), so merely opening the screen
  // writes nothing to the store.
  if (eng::Slider* s = effectsVolume.get()) s->setValue(readEffectsVolume(store), /*notify=*/false);
  const bool buzz = engine().haptics().canBuzz();
  if (eng::Object* row = vibrationRow.get()) row->setActive(buzz);
  // The slot is split only when there is a vibration row to fill the other half; otherwise the
  // ghost switch keeps the full width.
  placeSharedRow(buzz && vibrationRow.get() != nullptr);
  if (eng::Text* t = vibrationText.get()) t->setText(readVibration(store) ? "Vibration: on" : "Vibration: off");
  if (eng::Text* t = ghostText.get()) t->setText(readGhost(store) ? "Ghost: on" : "Ghost: off");
}

// The ghost switch takes the vibration switch's slot, whole where the
// device cannot buzz (every other row stays where it was), and its left
// half where it can, the vibration switch in the right half.
void OptionsScreen::placeSharedRow(bool shared) {
  eng::Object* ghost = ghostRow.get();
  auto* ghostRect = ghost ? ghost->getComponent<eng::RectTransform>() : nullptr;
  if (!ghostRect) return;
  // Width and font size are remembered from the first layout, because the code below overwrites
  // them. Measured afresh each time, a width of 400 with a gap of 12 would shrink to 194, then 91.
  if (fullWidth_ <= 0) fullWidth_ = ghostRect->sizeDelta().x;
  if (fullFontSize_ <= 0 && ghostText) fullFontSize_ = ghostText->fontSize();
  // The smaller of the two sizes is used, so sharing the slot never enlarges a caption. Both
  // captions take the ghost caption's original size when the slot is whole.
  for (eng::Text* t : {ghostText.get(), vibrationText.get()})
    if (t && fullFontSize_ > 0) t->setFontSize(shared ? std::min(sharedFontSize, fullFontSize_) : fullFontSize_);
  // For a width of 400 and a gap of 12, each half is 194 wide and its centre is moved 103 from the
  // middle, the ghost to the left and vibration to the right, leaving 12 between them.
  const float half = (fullWidth_ - rowGap) / 2;
  const float width = shared ? half : fullWidth_;
  const float offset = shared ? (half + rowGap) / 2 : 0;
  ghostRect->setSizeDelta({width, ghostRect->sizeDelta().y});
  ghostRect->setAnchoredPosition({-offset, ghostRect->anchoredPosition().y});
  eng::Object* buzz = vibrationRow.get();
  if (auto* rect = buzz ? buzz->getComponent<eng::RectTransform>() : nullptr) {
    rect->setSizeDelta({width, rect->sizeDelta().y});
    rect->setAnchoredPosition({offset, rect->anchoredPosition().y});
  }
}

void OptionsScreen::ToggleReduceMotion() {
  eng::Store& store = engine().store();
  // Flips the value as the reader reports it, so a key not yet stored starts from the reader's
  // default.
  store.setInt(keys::OptReduceMotion, readReduceMotion(store) ? 0 : 1);
  show();
}

void OptionsScreen::ToggleVibration() {
  eng::Store& store = engine().store();
  store.setInt(keys::OptVibration, readVibration(store) ? 0 : 1);
  show();
}

void OptionsScreen::ToggleGhost() {
  eng::Store& store = engine().store();
  store.setInt(keys::OptGhost, readGhost(store) ? 0 : 1);
  show();
}

void OptionsScreen::SetEffectsVolume(float volume) {
  // Limits the value to 0..1. Written as a test for >= 0 so that a NaN, which fails every
  // comparison, is stored as 0.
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
  b.field("ghostRow", &OptionsScreen::ghostRow);
  b.field("ghostText", &OptionsScreen::ghostText);
  b.field("rowGap", &OptionsScreen::rowGap);
  b.field("sharedFontSize", &OptionsScreen::sharedFontSize);
  b.op("ToggleReduceMotion", &OptionsScreen::ToggleReduceMotion);
  b.op("ToggleVibration", &OptionsScreen::ToggleVibration);
  b.op("ToggleGhost", &OptionsScreen::ToggleGhost);
  b.op("SetEffectsVolume", &OptionsScreen::SetEffectsVolume);
}

}  // namespace tapway
