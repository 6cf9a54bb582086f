#include "engine/audio/AudioSystem.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/Time.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/MixerLibrary.h"

namespace eng {
namespace {

// Frame times are sums of floats: 30 frames of 1/60 s reach a 0.5 s clip's
// end only up to rounding. A sound this close (seconds) to its end counts as
// ended, so it stops in the frame that reaches its length, as the animator's
// clips do.
constexpr double kEndSlack = 1e-5;

// CD rate, 16-bit stereo; 1024 frames (23 ms) is short enough that a tap
// sounds with the tap and long enough not to crackle on a loaded machine.
constexpr int kRate = 44100;
constexpr int kOutputChannels = 2;
constexpr int kBufferFrames = 1024;

// SDL's audio side, started once per audio system. Quitting it waits for
// SDL's device-watching thread, which wakes only every tenth of a second, so
// it is quit when the game ends rather than on the way to the first frame
// when no device could be opened.
struct AudioSubsystem {
  AudioSubsystem() = default;
  AudioSubsystem(const AudioSubsystem&) = delete;
  AudioSubsystem& operator=(const AudioSubsystem&) = delete;
  ~AudioSubsystem() { SDL_QuitSubSystem(SDL_INIT_AUDIO); }
};

// The open mixer. Clips holding decoded samples share it, so the device
// closes only after the last chunk is freed.
struct MixerSession {
  MixerSession(const MixerLibrary& library, std::shared_ptr<AudioSubsystem> subsystem)
      : mix(library), sdl(std::move(subsystem)) {}
  MixerSession(const MixerSession&) = delete;
  MixerSession& operator=(const MixerSession&) = delete;
  ~MixerSession() { mix.closeAudio(); }
  const MixerLibrary& mix;
  std::shared_ptr<AudioSubsystem> sdl;  // quit after the mixer closes
};

int mixerVolume(float v) { return static_cast<int>(std::lround(AudioSystem::clampVolume(v) * MIX_MAX_VOLUME)); }

}  // namespace

float AudioSystem::clampVolume(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f); }

AudioSystem::AudioSystem(bool openDevice) {
  if (!openDevice) return;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    base::log::warning(std::string("audio: no sound device (") + SDL_GetError() + "); playing silently");
    return;
  }
  auto sdl = std::make_shared<AudioSubsystem>();
  std::string why;
  const MixerLibrary* mix = MixerLibrary::get(&why);
  if (!mix) {
    base::log::warning("audio: the mixer cannot be loaded (" + why + "); playing silently");
    subsystem_ = std::move(sdl);
    return;
  }
  if (mix->openAudio(kRate, AUDIO_S16SYS, kOutputChannels, kBufferFrames) != 0) {
    base::log::warning(std::string("audio: the mixer cannot open the device (") + Mix_GetError() + "); playing silently");
    subsystem_ = std::move(sdl);
    return;
  }
  mix_ = mix;
  mix->allocateChannels(kChannels);
  device_ = std::make_shared<MixerSession>(*mix, std::move(sdl));
  base::log::info(std::string("audio: device open (") + SDL_GetCurrentAudioDriver() + ")");
}

AudioSystem::~AudioSystem() {
  for (auto& [id, v] : voices_) release(v, id);
  voices_.clear();
}

double AudioSystem::now() const { return time_ ? time_->unscaledTime : 0.0; }

double AudioSystem::soundTime() const { return (paused_ ? pausedAt_ : now()) - pausedTotal_; }

void AudioSystem::setPaused(bool paused) {
  if (paused == paused_) return;
  if (paused) {
    pausedAt_ = now();
    paused_ = true;
    if (device_) mix_->pause(-1);
    return;
  }
  pausedTotal_ += now() - pausedAt_;
  paused_ = false;
  if (!device_) return;
  mix_->resume(-1);
  // Sounds asked for under the pause start now, from their beginning: on
  // the sound clock no time has passed for them.
  for (auto& [id, v] : voices_) {
    if (!v.waiting) continue;
    v.waiting = false;
    if (!ended(v)) sound(id, v);
  }
}

bool AudioSystem::ended(const Voice& v) const { return !v.loop && soundTime() >= v.ends - kEndSlack; }

AudioSystem::VoiceId AudioSystem::start(std::shared_ptr<const AudioClip> clip, float volume, bool loop) {
  dropEnded();
  if (!clip) return 0;
  const VoiceId id = nextId_++;
  Voice v;
  v.ends = loop ? std::numeric_limits<double>::infinity() : soundTime() + clip->length();
  v.volume = clampVolume(volume);
  v.loop = loop;
  v.clip = std::move(clip);
  if (device_ && v.clip->chunk()) {
    if (paused_)
      v.waiting = true;
    else
      sound(id, v);
  }
  voices_.emplace(id, std::move(v));
  return id;
}

void AudioSystem::sound(VoiceId id, Voice& v) {
  const int ch = mix_->groupAvailable(-1);
  if (ch < 0 || ch >= kChannels) {
    if (base::log::enabled(base::LogLevel::Debug))
      base::log::debug("audio: all " + std::to_string(kChannels) + " channels busy; " + v.clip->name() + " is not heard");
    return;
  }
  // The mixer freed this channel by itself (its sound ran out a little ahead
  // of the frame clock); the voice that had it goes on without a channel.
  if (VoiceId old = channelOwner_[static_cast<std::size_t>(ch)]) {
    if (auto it = voices_.find(old); it != voices_.end()) it->second.channel = -1;
  }
  // Volume first, so the first samples already play at it.
  applyVolume(ch, v);
  if (mix_->playChannel(ch, v.clip->chunk(), v.loop ? -1 : 0) < 0) {
    if (base::log::enabled(base::LogLevel::Debug)) base::log::debug("audio: " + v.clip->name() + " not started: " + Mix_GetError());
    channelOwner_[static_cast<std::size_t>(ch)] = 0;
    return;
  }
  v.channel = ch;
  channelOwner_[static_cast<std::size_t>(ch)] = id;
}

void AudioSystem::release(Voice& v, VoiceId id) {
  if (v.channel >= 0 && channelOwner_[static_cast<std::size_t>(v.channel)] == id) {
    mix_->haltChannel(v.channel);
    channelOwner_[static_cast<std::size_t>(v.channel)] = 0;
  }
  v.channel = -1;
}

void AudioSystem::dropEnded() {
  for (auto it = voices_.begin(); it != voices_.end();) {
    if (ended(it->second)) {
      release(it->second, it->first);
      it = voices_.erase(it);
    } else {
      ++it;
    }
  }
}

bool AudioSystem::isPlaying(VoiceId id) const {
  auto it = voices_.find(id);
  return it != voices_.end() && !ended(it->second);
}

void AudioSystem::stop(VoiceId id) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  release(it->second, id);
  voices_.erase(it);
}

void AudioSystem::setVolume(VoiceId id, float volume) {
  auto it = voices_.find(id);
  if (it == voices_.end()) return;
  Voice& v = it->second;
  v.volume = clampVolume(volume);
  if (v.channel >= 0 && channelOwner_[static_cast<std::size_t>(v.channel)] == id) applyVolume(v.channel, v);
}

void AudioSystem::applyVolume(int channel, const Voice& v) { mix_->volume(channel, mixerVolume(v.volume * master_)); }

void AudioSystem::setMasterVolume(float volume) {
  master_ = clampVolume(volume);
  if (!mix_) return;
  for (const auto& [id, v] : voices_)
    if (v.channel >= 0 && channelOwner_[static_cast<std::size_t>(v.channel)] == id) applyVolume(v.channel, v);
}

void AudioSystem::record(PlayRecord r) {
  if (base::log::enabled(base::LogLevel::Debug))
    base::log::debug("audio: " + r.clip + " at volume " + printFloat(r.volume) + (r.oneShot ? " (one-shot)" : "") + " from " +
               r.source + (r.paused ? " (paused)" : ""));
  ++totalPlays_;
  history_.push_back(std::move(r));
  while (history_.size() > kHistoryLength) history_.pop_front();
}

void installAudio(Engine& engine) {
  AudioSystem& audio = engine.audio();
  audio.attachTime(&engine.time());
  engine.resources().setLoader<AudioClip>(
      [&audio](Resources& resources, const std::string& path) { return loadAudioClip(resources, path, audio); });
  engine.types().add<AudioSource>("AudioSource");
}

}  // namespace eng
