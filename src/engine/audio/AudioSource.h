#pragma once
// The "AudioSource" component: plays sound clips from its object.
//
// Data: {"type": "AudioSource", "clip": "Sounds/snail0", "volume": 1,
//        "loop": false, "playOnAwake": false}
//
// A source has its own clip, played by play() (from the start, replacing the
// clip's earlier play), and any number of one-shots on top, played by
// playOneShot() without touching the clip. stop() ends all of them. A sound
// plays until its length has passed on the sound clock (see AudioSystem.h),
// headless or not.
//
// A source whose object is inactive plays nothing: switching the object off
// stops the source, and plays asked for meanwhile are refused (a warning,
// once until the object is active again). With playOnAwake the clip starts
// at creation and each time the object becomes active again.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "engine/Component.h"
#include "engine/TypeRegistry.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSystem.h"

namespace eng {

class AudioSource : public Component {
 public:
  static void describe(TypeBuilder<AudioSource>& b);
  AudioSource() = default;
  ~AudioSource() override;

  bool loop = false;         // the clip (not one-shots) repeats until stopped
  bool playOnAwake = false;  // plays the clip at creation and on activation

  std::shared_ptr<const AudioClip> clip() const { return clip_; }
  // A new clip stops the old clip's play (one-shots go on).
  void setClip(std::shared_ptr<const AudioClip> clip);
  float volume() const { return volume_; }
  // Held to 0..1. Applies at once to what is playing, one-shots included
  // (each keeps its own scale).
  void setVolume(float volume);

  // Plays the clip from the start at the source volume. Nothing without a
  // clip. One-shots go on.
  void play();
  // Plays `clip` once at volume x `volumeScale` (the product held to 0..1),
  // leaving the source's clip as it is. One-shots overlap each other.
  void playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1);
  // Ends the clip's play and every one-shot.
  void stop();
  // True while the clip or any one-shot is still sounding.
  bool isPlaying() const;

  // The last sound this source started, and how many it started.
  const std::optional<PlayRecord>& lastPlay() const { return lastPlay_; }
  std::uint64_t playCount() const { return playCount_; }

  // Component hooks.
  void awake() override;
  void update() override;
  void onDestroy() override;
  void onActiveChanged(bool active) override;

 private:
  AudioSystem& audio();
  bool refuseInactive(const char* what);
  void started(const AudioClip& clip, float volume, bool oneShot);

  struct OneShot {
    AudioSystem::VoiceId voice = 0;
    float scale = 1;
  };
  std::shared_ptr<const AudioClip> clip_;
  float volume_ = 1;
  AudioSystem* audio_ = nullptr;
  AudioSystem::VoiceId main_ = 0;
  std::vector<OneShot> oneShots_;
  std::optional<PlayRecord> lastPlay_;
  std::uint64_t playCount_ = 0;
  bool warnedInactive_ = false;
};

}  // namespace eng
