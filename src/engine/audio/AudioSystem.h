#pragma once
// Audio output: SDL_mixer on a device, or silent tracking when headless.
//
// Every sound that plays is a voice: a clip started at some moment of the
// sound clock, playing until its length has passed on that clock (a looping
// voice until it is stopped). The sound clock is the engine's unscaled time
// with the time spent under the global pause taken out, so a slow-motion or
// frozen game does not cut its sounds short, and a paused sound resumes where
// it was. Headless runs keep exactly the same voices without a device, so a
// scenario run and a window session agree on what is playing when.
//
// With a device each voice also owns a mixer channel while it sounds; the
// channel is halted when the voice ends or is stopped.
#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>

namespace eng {

struct AudioClip;
struct MixerLibrary;
struct Time;

// One sound started by a source.
struct PlayRecord {
  std::string clip;  // resource path of the clip
  float volume = 0;  // effective volume, 0..1 (source volume x one-shot scale x master)
  bool oneShot = false;
  double at = 0;        // engine unscaled time of the start, in seconds
  std::string source;   // object path of the source, "/SoundManager"
  bool paused = false;  // started under the global pause (it waits for resume)
};

class AudioSystem {
 public:
  // Mixer channels: more effects than this at once are tracked but silent.
  static constexpr int kChannels = 32;
  // Plays kept in history(), the oldest dropped first.
  static constexpr std::size_t kHistoryLength = 256;

  // `openDevice` opens the default output (44100 Hz, 16-bit, stereo), loading
  // SDL_mixer for it. If the device cannot be opened (or the mixer cannot be
  // loaded) a warning is logged and the system stays silent.
  explicit AudioSystem(bool openDevice);
  ~AudioSystem();
  AudioSystem(const AudioSystem&) = delete;
  AudioSystem& operator=(const AudioSystem&) = delete;

  // A volume held to 0..1 (NaN is silence), as every voice and source keeps it.
  static float clampVolume(float volume);

  // True when sounds reach a device (false headless or after a failed open).
  bool hasDevice() const { return device_ != nullptr; }

  // The global pause: silences every source of the application. Sounds
  // started while paused are kept, at their start, until the pause ends.
  void setPaused(bool paused);
  bool paused() const { return paused_; }

  // The master volume (0..1) over every voice of every source: the player's
  // effects volume. Voices already sounding follow a change at once.
  void setMasterVolume(float volume);
  float masterVolume() const { return master_; }

  // Reads the engine's clock (installAudio does this).
  void attachTime(const Time* time) { time_ = time; }
  // Engine unscaled time, seconds.
  double now() const;
  // The sound clock: unscaled seconds spent outside the global pause.
  double soundTime() const;

  // Every play, oldest first.
  const std::deque<PlayRecord>& history() const { return history_; }
  void clearHistory() { history_.clear(); }
  std::uint64_t totalPlays() const { return totalPlays_; }

  // --- Voices (used by AudioSource). ---
  using VoiceId = std::uint64_t;  // 0 is no voice
  // Starts `clip` at `volume` (0..1) now; looping voices play until stopped.
  // No clip, no voice (0).
  VoiceId start(std::shared_ptr<const AudioClip> clip, float volume, bool loop);
  bool isPlaying(VoiceId id) const;
  // Ends the voice (no-op for an ended or unknown one).
  void stop(VoiceId id);
  void setVolume(VoiceId id, float volume);
  void record(PlayRecord record);
  // Voices still held (ended ones are dropped as new ones start).
  std::size_t voiceCount() const { return voices_.size(); }

  // The shared mixer session (opaque; clips hold it while they own samples).
  const std::shared_ptr<void>& device() const { return device_; }

 private:
  struct Voice {
    std::shared_ptr<const AudioClip> clip;
    double ends = 0;  // sound-clock time
    float volume = 1;
    bool loop = false;
    int channel = -1;      // mixer channel, -1 for none
    bool waiting = false;  // started under the pause, not yet on the mixer
  };
  bool ended(const Voice& v) const;
  void sound(VoiceId id, Voice& v);
  // The mixer channel's volume: the voice's own under the master volume.
  void applyVolume(int channel, const Voice& v);
  void release(Voice& v, VoiceId id);
  void dropEnded();

  std::shared_ptr<void> device_;
  const MixerLibrary* mix_ = nullptr;  // set with device_
  std::shared_ptr<void> subsystem_;    // SDL's audio side kept up after a failed open
  const Time* time_ = nullptr;
  bool paused_ = false;
  float master_ = 1;
  double pausedAt_ = 0;     // unscaled time the pause began
  double pausedTotal_ = 0;  // unscaled seconds spent paused before that
  VoiceId nextId_ = 1;
  std::unordered_map<VoiceId, Voice> voices_;
  std::array<VoiceId, kChannels> channelOwner_{};
  std::deque<PlayRecord> history_;
  std::uint64_t totalPlays_ = 0;
};

class Engine;
void installAudio(Engine& engine);

}  // namespace eng
