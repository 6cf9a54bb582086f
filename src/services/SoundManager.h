#pragma once
// The scene's effects player: one audio source, so each effect cuts the one
// before it, and the game's only sound setting - a global on/off toggle kept
// under "Volum" that pauses or resumes all audio of the application. The
// player's effects volume ("OptEffectsVolume", the options screen's slider)
// scales every effect played here.
#include <memory>
#include <vector>

#include "engine/Handle.h"
#include "engine/TypeRegistry.h"
#include "services/SoundBase.h"

namespace eng {
class AudioSource;
struct AudioClip;
}  // namespace eng

namespace tapway {

class SoundManager : public SoundBase {
 public:
  using Clip = std::shared_ptr<const eng::AudioClip>;

  eng::Ref<eng::AudioSource> _audioSource;  // the one effects source, on this object
  Clip touchClick;
  Clip jumpBirdRed1;
  Clip jumpBirdRed2;
  Clip jumpBirdRed3;
  Clip _diamonSound;
  Clip _buttonClick;
  Clip _birdRedDead;
  Clip GameOverShowClip;
  Clip _levelUp;
  Clip _zoomMAp;
  Clip helpDialog;
  // Snail sounds: entry 4 is the snail-earned sound; the random snail sound
  // draws from entries 0 to count - 2, so with five clips the uses are apart.
  std::vector<Clip> Snail;
  eng::ObjectRef soundOff;  // shown while sound is on
  eng::ObjectRef soundOn;   // shown while sound is off
  float sound = 0;          // "Volum" as read at first activation
  bool isEnableMusic = false;

  static constexpr std::size_t kSnailGotEntry = 4;

  void start() override;

  // Plays one effect: stops whatever the source plays, sets the volume
  // (times the effects volume) and plays the clip once. A null clip or
  // volume 0 is a silent stop.
  void playPlayerSound(const Clip& audioClip, float volume);

  void TouchClick(float volum);
  void HelpDialogSound();
  void OcSenGot();
  void ZoomMapOverPanel();
  void Jump1();
  void Jump2();
  void Jump3();
  void BirdDead();
  void ButtonClick();
  void DiamondSound();
  void GameOverShow();
  void LevelUp(float volume);
  // A random snail sound, played as the source's own clip.
  void OcSenSound();
  // The sound toggle.
  void OnOfFBX();

  static void describe(eng::TypeBuilder<SoundManager>& b);

 private:
  void showToggle(bool soundIsOn);
};

}  // namespace tapway
