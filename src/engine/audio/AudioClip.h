#pragma once
// Sound clips: the game's effects are short WAV files under assets/Sounds/.
//
// Resource path "Sounds/diamond" is the file assets/Sounds/diamond.wav (or,
// failing that, diamond.ogg, as the web page's smaller bundle carries: see
// OggVorbis.h). A clip's length always comes from the file's own header (a
// WAV's data size over its frame size and rate, an Ogg stream's last sample
// count over its rate), so a window session and a headless run agree on how
// long every sound lasts. With an audio device open the file is read whole
// (its header checked at once) and decoded once for the mixer: by the scene
// load that names it, as a piece of the work the load does before its scene
// takes over (Resources::leaveForLater), or else the first time it is
// played. Without a device a WAV's header is read in a few small pieces,
// and nothing audible is kept.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/TypeRegistry.h"

struct Mix_Chunk;

namespace eng {

class Resources;
class AudioSystem;

// What the header of a WAV file says.
struct WavHeader {
  int encoding = 0;  // 1 integer PCM, 3 floating point
  int channels = 0;
  int sampleRate = 0;  // frames per second
  int bitsPerSample = 0;
  int frameBytes = 0;  // bytes of one frame (all channels)
  std::uint64_t dataBytes = 0;
  double seconds() const {
    return static_cast<double>(dataBytes / static_cast<std::uint64_t>(frameBytes)) / sampleRate;
  }
};

// Reads the RIFF chunk list of a WAV file held in `bytes`. Only uncompressed
// sound is accepted (its length follows from the sizes alone). Throws
// DataError starting with `file`.
WavHeader readWavHeader(std::string_view bytes, const std::string& file);
// The same, reading the file piece by piece: `read(at, n)` gives up to n
// bytes from offset `at` of a file of `fileBytes` bytes. Only the chunk
// heads and the fmt chunk are asked for.
using WavBytes = std::function<std::string(std::uint64_t at, std::size_t n)>;
WavHeader readWavHeader(const WavBytes& read, std::uint64_t fileBytes, const std::string& file);

struct AudioClip {
 public:
  // A clip known by its length only (what silent mode keeps).
  AudioClip(std::string name, double lengthSeconds);
  ~AudioClip();
  AudioClip(const AudioClip&) = delete;
  AudioClip& operator=(const AudioClip&) = delete;

  // The resource path, "Sounds/diamond".
  const std::string& name() const { return name_; }
  // Seconds of sound, from the header.
  double length() const { return length_; }
  // The decoded samples for the mixer (decoded now if that was left for
  // later; a file the mixer cannot decode is logged and plays nothing);
  // null in silent mode.
  Mix_Chunk* chunk() const;

  // The file's bytes (`file` names it), to be decoded later; `device`
  // keeps the mixer open for as long as the samples live (clips sit in the
  // resource cache, which outlives the audio system).
  void keepForDecoding(std::string bytes, std::string file, std::shared_ptr<void> device);
  // Decodes what was kept for it, if anything; throws DataError naming the
  // file when the mixer cannot.
  void decode() const;

 private:
  std::string name_;
  double length_ = 0;
  // Decoding fills these in on a clip that is otherwise done (and shared).
  mutable std::string bytes_;
  std::string file_;
  mutable Mix_Chunk* chunk_ = nullptr;
  std::shared_ptr<void> device_;
};

// The asset loader for resource path `path` (assets/<path>.wav). Decodes the
// samples when `audio` has a device. Throws DataError naming the file.
std::shared_ptr<const AudioClip> loadAudioClip(Resources& resources, const std::string& path, AudioSystem& audio);

// Clip fields of components are written as the clip's resource path, or
// null for none. The clip is loaded when the data file is read, so a missing
// or broken sound refuses the file that names it.
template <>
struct FieldTraits<std::shared_ptr<const AudioClip>> {
  static std::shared_ptr<const AudioClip> parse(const Json& j, ParseContext& ctx);
  static std::string print(const std::shared_ptr<const AudioClip>& c) { return c ? c->name() : std::string("<none>"); }
};

}  // namespace eng
