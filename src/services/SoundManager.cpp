#include "services/SoundManager.h"

#include <stdexcept>
#include <string>

#include "core/Prefs.h"
#include "engine/Engine.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/store/Store.h"

namespace tapway {

void SoundManager::start() {
  _audioSource = getComponent<eng::AudioSource>();
  engine().audio().setMasterVolume(readEffectsVolume(engine().store()));
  sound = readVolum(engine().store());
  // Only the two values the toggle writes mean anything; another stored
  // value leaves the toggle off and the controls as the scene set them.
  if (sound == 1.0f) {
    isEnableMusic = true;
    engine().audio().setPaused(false);
    showToggle(true);
  }
  if (sound == 0.0f) {
    isEnableMusic = false;
    engine().audio().setPaused(true);
    showToggle(false);
  }
}

void SoundManager::showToggle(bool soundIsOn) {
  // The control on screen is the one that switches to the other setting.
  if (eng::Object* off = soundOff.get()) off->setActive(soundIsOn);
  if (eng::Object* on = soundOn.get()) on->setActive(!soundIsOn);
}

void SoundManager::playPlayerSound(const Clip& audioClip, float volume) {
  // The scenes always give this object its source; without one there is
  // nothing to play on.
  eng::AudioSource* source = _audioSource.get();
  if (!source) return;
  source->stop();
  // The player's effects volume is the audio's master volume, so it scales
  // the runner's and the roster's own sources too; the on/off toggle stays
  // the global pause it always was.
  engine().audio().setMasterVolume(readEffectsVolume(engine().store()));
  source->setVolume(volume);
  if (audioClip) source->playOneShot(audioClip);
}

void SoundManager::TouchClick(float volum) { playPlayerSound(touchClick, volum); }
void SoundManager::HelpDialogSound() { playPlayerSound(helpDialog, 1.0f); }

void SoundManager::OcSenGot() {
  if (Snail.size() <= kSnailGotEntry)
    throw std::runtime_error(object().path() + ": SoundManager.Snail: the snail-earned sound is entry " +
                             std::to_string(kSnailGotEntry) + ", the list has " + std::to_string(Snail.size()));
  playPlayerSound(Snail[kSnailGotEntry], 1.0f);
}

void SoundManager::ZoomMapOverPanel() { playPlayerSound(_zoomMAp, 1.0f); }
void SoundManager::Jump1() { playPlayerSound(jumpBirdRed1, 0.7f); }
void SoundManager::Jump2() { playPlayerSound(jumpBirdRed2, 0.7f); }
void SoundManager::Jump3() { playPlayerSound(jumpBirdRed3, 0.7f); }
void SoundManager::BirdDead() { playPlayerSound(_birdRedDead, 0.8f); }
void SoundManager::ButtonClick() { playPlayerSound(_buttonClick, 1.0f); }
void SoundManager::DiamondSound() { playPlayerSound(_diamonSound, 1.0f); }
void SoundManager::GameOverShow() { playPlayerSound(GameOverShowClip, 0.8f); }
void SoundManager::LevelUp(float volume) { playPlayerSound(_levelUp, volume); }

void SoundManager::OcSenSound() {
  eng::AudioSource* source = _audioSource.get();
  if (!source || Snail.empty()) return;
  // The last entry is kept for the snail-earned sound.
  const int i = engine().random().range(0, static_cast<int>(Snail.size()) - 1);
  source->setClip(Snail[static_cast<std::size_t>(i)]);
  source->play();
}

void SoundManager::OnOfFBX() {
  const bool wasOn = isEnableMusic;
  isEnableMusic = !isEnableMusic;
  eng::Store& store = engine().store();
  if (wasOn) {
    engine().audio().setPaused(true);
    store.setFloat(keys::Volum, 0.0f);
    // The control that turns sound back on comes up before the pressed one
    // goes away.
    if (eng::Object* on = soundOn.get()) on->setActive(true);
    if (eng::Object* off = soundOff.get()) off->setActive(false);
  } else {
    engine().audio().setPaused(false);
    store.setFloat(keys::Volum, 1.0f);
    showToggle(true);
  }
}

void SoundManager::describe(eng::TypeBuilder<SoundManager>& b) {
  b.field("touchClick", &SoundManager::touchClick);
  b.field("jumpBirdRed1", &SoundManager::jumpBirdRed1);
  b.field("jumpBirdRed2", &SoundManager::jumpBirdRed2);
  b.field("jumpBirdRed3", &SoundManager::jumpBirdRed3);
  b.field("_diamonSound", &SoundManager::_diamonSound);
  b.field("_buttonClick", &SoundManager::_buttonClick);
  b.field("_birdRedDead", &SoundManager::_birdRedDead);
  b.field("GameOverShowClip", &SoundManager::GameOverShowClip);
  b.field("_levelUp", &SoundManager::_levelUp);
  b.field("_zoomMAp", &SoundManager::_zoomMAp);
  b.field("helpDialog", &SoundManager::helpDialog);
  b.field("Snail", &SoundManager::Snail);
  b.field("soundOff", &SoundManager::soundOff);
  b.field("soundOn", &SoundManager::soundOn);
  // Set at first activation from the store; readable by name.
  b.field("sound", &SoundManager::sound);
  b.field("isEnableMusic", &SoundManager::isEnableMusic);
  b.op("TouchClick", &SoundManager::TouchClick);
  b.op("HelpDialogSound", &SoundManager::HelpDialogSound);
  b.op("OcSenGot", &SoundManager::OcSenGot);
  b.op("ZoomMapOverPanel", &SoundManager::ZoomMapOverPanel);
  b.op("Jump1", &SoundManager::Jump1);
  b.op("Jump2", &SoundManager::Jump2);
  b.op("Jump3", &SoundManager::Jump3);
  b.op("BirdDead", &SoundManager::BirdDead);
  b.op("ButtonClick", &SoundManager::ButtonClick);
  b.op("DiamondSound", &SoundManager::DiamondSound);
  b.op("GameOverShow", &SoundManager::GameOverShow);
  b.op("LevelUp", &SoundManager::LevelUp);
  b.op("OcSenSound", &SoundManager::OcSenSound);
  b.op("OnOfFBX", &SoundManager::OnOfFBX);
}

}  // namespace tapway
