/*
 * Forwards dialog events to the scene's effects player, asked for on each call; in a scene without
 * one they stay silent.
 */
#include "services/SoundDialogBox.h"

#include "services/SoundManager.h"

namespace tapway {

void SoundDialogBox::TouchClick() {
  if (auto* sm = soundManager()) sm->playPlayerSound(sm->touchClick, 1.0f);
}

void SoundDialogBox::DiaLogSoundBox() {
  if (auto* sm = soundManager()) sm->playPlayerSound(sm->helpDialog, 1.0f);
}

void SoundDialogBox::SnailGot() {
  // OcSenGot throws when Snail has fewer than five entries.
  if (auto* sm = soundManager()) sm->OcSenGot();
}

void SoundDialogBox::describe(eng::TypeBuilder<SoundDialogBox>& b) {
  b.op("TouchClick", &SoundDialogBox::TouchClick);
  b.op("DiaLogSoundBox", &SoundDialogBox::DiaLogSoundBox);
  b.op("SnailGot", &SoundDialogBox::SnailGot);
}

}  // namespace tapway
