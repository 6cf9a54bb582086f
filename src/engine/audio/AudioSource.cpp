/*
 * Turns a component's play, stop and volume requests into voices of the AudioSystem, keeping only
 * their ids: one for the clip, a list for the one-shots. A play starts its voice first and is then
 * written down by started(), both on the source and in the system's history. update() polls the
 * ids every frame and lets go of those that have ended. The system pointer is fetched on first
 * need; until then there are no voices to stop or adjust.
 */
#include "engine/audio/AudioSource.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/Object.h"

namespace eng {
void AudioSource::describe(TypeBuilder<AudioSource>& b) {
  b.property("clip", &AudioSource::setClip, &AudioSource::clip);
  b.property("volume", &AudioSource::setVolume, &AudioSource::volume);
  b.field("loop", &AudioSource::loop);
  b.field("playOnAwake", &AudioSource::playOnAwake);
  b.op("Play", &AudioSource::play);
  b.op("Stop", &AudioSource::stop);
}

AudioSource::~AudioSource() {
  // Normally onDestroy has stopped everything; an object removed without
  // its hooks must still not leave a looping sound behind.
  if (audio_) {
    audio_->stop(main_);
    for (const OneShot& s : oneShots_) audio_->stop(s.voice);
  }
}

AudioSystem& AudioSource::audio() {
  if (!audio_) audio_ = &engine().audio();
  return *audio_;
}

void AudioSource::awake() {
  audio();
  if (playOnAwake && isActive()) play();
}

void AudioSource::update() {
  // Ended sounds give their mixer channels back in the frame they end.
  AudioSystem& a = audio();
  // isPlaying() turns false by the sound clock alone; stop() is what halts the channel and erases
  // the voice.
  if (main_ && !a.isPlaying(main_)) {
    a.stop(main_);
    main_ = 0;
  }
  std::erase_if(oneShots_, [&](const OneShot& s) {
    if (a.isPlaying(s.voice)) return false;
    a.stop(s.voice);
    return true;
  });
}

void AudioSource::onDestroy() { stop(); }

void AudioSource::onActiveChanged(bool active) {
  if (!active) {
    stop();
    return;
  }
  warnedInactive_ = false;
  if (playOnAwake) play();
}

void AudioSource::setClip(std::shared_ptr<const AudioClip> clip) {
  // Setting the clip it already has returns here, so its current play is not cut off.
  if (clip == clip_) return;
  if (main_ && audio_) audio_->stop(main_);
  main_ = 0;
  clip_ = std::move(clip);
}

void AudioSource::setVolume(float volume) {
  volume_ = AudioSystem::clampVolume(volume);
  if (!audio_) return;
  if (main_) audio_->setVolume(main_, volume_);
  for (const OneShot& s : oneShots_) audio_->setVolume(s.voice, volume_ * s.scale);
}

bool AudioSource::refuseInactive(const char* what) {
  if (isActive()) return false;
  if (!warnedInactive_)
    base::log::warning(object().path() + ": AudioSource." + what + ": the object is inactive, nothing plays");
  warnedInactive_ = true;
  return true;
}

void AudioSource::started(const AudioClip& clip, float volume, bool oneShot) {
  AudioSystem& a = audio();
  PlayRecord r;
  r.clip = clip.name();
  // The voice itself was started without the master volume, which AudioSystem applies at the
  // mixer: source 0.5 under master 0.5 is recorded as 0.25.
  r.volume = volume * a.masterVolume();  // what is heard
  r.oneShot = oneShot;
  r.at = a.now();
  r.source = object().path();
  r.paused = a.paused();
  lastPlay_ = r;
  ++playCount_;
  a.record(std::move(r));
}

void AudioSource::play() {
  if (refuseInactive("play")) return;
  if (!clip_) {
    if (base::log::enabled(base::LogLevel::Debug)) base::log::debug(object().path() + ": AudioSource.play: no clip");
    return;
  }
  AudioSystem& a = audio();
  // A main_ of 0 or of a voice already dropped is harmless, as ids start at 1 and count up, so
  // stop() finds nothing. Stopping before starting also frees the old channel for the new play.
  a.stop(main_);
  main_ = a.start(clip_, volume_, loop);
  started(*clip_, volume_, false);
}

void AudioSource::playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
  if (refuseInactive("playOneShot")) return;
  if (!clip) {
    base::log::warning(object().path() + ": AudioSource.playOneShot: no clip given");
    return;
  }
  // The scale has no upper bound because setVolume() multiplies it again: at volume 0.5 a scale of
  // 3 is held to 1, and a later volume of 0.2 gives 0.6. NaN is caught first, since std::max would
  // pass it through.
  const float scale = std::isnan(volumeScale) ? 0.0f : std::max(volumeScale, 0.0f);
  const float effective = AudioSystem::clampVolume(volume_ * scale);
  AudioSystem& a = audio();
  // A source firing one-shots faster than frames pass keeps its list short.
  std::erase_if(oneShots_, [&](const OneShot& s) { return !a.isPlaying(s.voice); });
  const AudioSystem::VoiceId id = a.start(clip, effective, false);
  oneShots_.push_back({id, scale});
  started(*clip, effective, true);
}

void AudioSource::stop() {
  if (!audio_) return;
  audio_->stop(main_);
  main_ = 0;
  for (const OneShot& s : oneShots_) audio_->stop(s.voice);
  oneShots_.clear();
}

bool AudioSource::isPlaying() const {
  if (!audio_) return false;
  // A nonzero main_ is not enough, as an ended voice keeps its id until the next update().
  if (main_ && audio_->isPlaying(main_)) return true;
  return std::any_of(oneShots_.begin(), oneShots_.end(), [&](const OneShot& s) { return audio_->isPlaying(s.voice); });
}

}  // namespace eng
