#include "engine/audio/AudioClip.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "engine/Resources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MixerLibrary.h"
#include "base/Log.h"
#include "engine/audio/OggVorbis.h"

namespace eng {
namespace {

std::uint32_t le(std::string_view b, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

constexpr int kPcm = 1;
constexpr int kFloat = 3;
constexpr int kExtensible = 0xFFFE;  // the real encoding is in the sub-format

}  // namespace

WavHeader readWavHeader(const WavBytes& read, std::uint64_t fileBytes, const std::string& file) {
  auto fail = [&](const std::string& why) -> DataError { return DataError(file + ": " + why); };
  const std::string riff = read(0, 12);
  if (riff.size() < 12 || riff.substr(0, 4) != "RIFF" || riff.substr(8, 4) != "WAVE")
    throw fail("not a RIFF/WAVE file");
  WavHeader h;
  bool haveFmt = false, haveData = false;
  // Walk the chunk list rather than assume a 44-byte header: editors add
  // LIST and fact chunks before or after the samples. Only chunk heads and
  // the fmt chunk are read; the samples are skipped over.
  for (std::uint64_t at = 12; at + 8 <= fileBytes;) {
    const std::string head = read(at, 8);
    if (head.size() < 8) break;
    const std::string_view id = std::string_view(head).substr(0, 4);
    const std::uint64_t size = le(head, 4, 4);
    const std::uint64_t body = at + 8;
    if (id == "fmt ") {
      if (size < 16 || body + 16 > fileBytes) throw fail("fmt chunk is too short");
      const std::string f = read(body, static_cast<std::size_t>(std::min<std::uint64_t>(size, 40)));
      if (f.size() < 16) throw fail("fmt chunk is too short");
      h.encoding = static_cast<int>(le(f, 0, 2));
      h.channels = static_cast<int>(le(f, 2, 2));
      h.sampleRate = static_cast<int>(le(f, 4, 4));
      h.frameBytes = static_cast<int>(le(f, 12, 2));
      h.bitsPerSample = static_cast<int>(le(f, 14, 2));
      if (h.encoding == kExtensible) {
        if (size < 40 || f.size() < 26) throw fail("fmt chunk is too short for its extensible format");
        h.encoding = static_cast<int>(le(f, 24, 2));
      }
      haveFmt = true;
    } else if (id == "data") {
      if (body + size > fileBytes)
        throw fail("data chunk runs past the end of the file (" + std::to_string(size) + " bytes declared, " +
                   std::to_string(fileBytes - body) + " present)");
      h.dataBytes = size;
      haveData = true;
    }
    at = body + size + (size & 1);  // chunks are padded to even sizes
  }
  if (!haveFmt) throw fail("no fmt chunk");
  if (!haveData) throw fail("no data chunk");
  if (h.encoding != kPcm && h.encoding != kFloat)
    throw fail("encoding " + std::to_string(h.encoding) + " is not uncompressed PCM");
  if (h.channels <= 0 || h.sampleRate <= 0 || h.bitsPerSample <= 0)
    throw fail("fmt chunk gives no channels, rate or sample size");
  if (h.frameBytes != h.channels * ((h.bitsPerSample + 7) / 8))
    throw fail("frame size " + std::to_string(h.frameBytes) + " does not fit " + std::to_string(h.channels) +
               " channels of " + std::to_string(h.bitsPerSample) + " bits");
  return h;
}

WavHeader readWavHeader(std::string_view b, const std::string& file) {
  return readWavHeader(
      [b](std::uint64_t at, std::size_t n) {
        return at >= b.size() ? std::string() : std::string(b.substr(static_cast<std::size_t>(at), n));
      },
      b.size(), file);
}

AudioClip::AudioClip(std::string name, double lengthSeconds) : name_(std::move(name)), length_(lengthSeconds) {}

// A clip holds samples only when a device was opened, so the mixer is loaded.
AudioClip::~AudioClip() {
  if (chunk_) MixerLibrary::loaded()->freeChunk(chunk_);
}

void AudioClip::keepForDecoding(std::string bytes, std::string file, std::shared_ptr<void> device) {
  bytes_ = std::move(bytes);
  file_ = std::move(file);
  device_ = std::move(device);
}

void AudioClip::decode() const {
  if (bytes_.empty()) return;
  const std::string bytes = std::move(bytes_);
  bytes_.clear();
  SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
  Mix_Chunk* chunk = rw ? MixerLibrary::loaded()->loadWavRw(rw, 1) : nullptr;
  if (!chunk) throw DataError(file_ + ": the mixer cannot decode it: " + Mix_GetError());
  chunk_ = chunk;
}

Mix_Chunk* AudioClip::chunk() const {
  try {
    decode();
  } catch (const DataError& e) {
    base::log::error(e.what());
  }
  return chunk_;
}

namespace {

// The sound file of a resource path: a WAV file, or else an Ogg Vorbis one
// (as the web page's smaller bundle carries).
std::filesystem::path soundFile(Resources& resources, const std::string& path, std::string& file) {
  for (const char* ext : {".wav", ".ogg"}) {
    if (resources.exists(path, ext)) {
      file = path + ext;
      return resources.file(path, ext);
    }
  }
  resources.file(path, ".wav");  // refuses paths that leave the assets folder
  file = path + ".wav";
  throw DataError(file + ": no such sound file");
}

// The whole of an open file of `size` bytes, in one read.
std::string readWhole(std::ifstream& in, std::uint64_t size, const std::string& file) {
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.clear();
  in.seekg(0);
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (static_cast<std::uint64_t>(in.gcount()) != size) throw DataError(file + ": could not be read whole");
  return bytes;
}

}  // namespace

std::shared_ptr<const AudioClip> loadAudioClip(Resources& resources, const std::string& path, AudioSystem& audio) {
  std::string file;
  const auto full = soundFile(resources, path, file);
  std::ifstream in(full, std::ios::binary);
  if (!in) throw DataError(file + ": no such sound file");
  in.seekg(0, std::ios::end);
  const std::uint64_t size = static_cast<std::uint64_t>(std::max<std::streamoff>(0, in.tellg()));
  const bool wav = full.extension() == ".wav";
  if (!audio.hasDevice()) {
    // Silent: only the length is needed, and a WAV file's header gives it
    // from a few small reads, whatever the size of its samples.
    if (!wav) {
      // An Ogg stream's length is in its last page: the file (a small one,
      // the bundle's) is read whole.
      return std::make_shared<AudioClip>(path, readOggVorbisHeader(readWhole(in, size, file), file).seconds());
    }
    const WavHeader h = readWavHeader(
        [&in](std::uint64_t at, std::size_t n) {
          std::string piece(n, '\0');
          in.clear();
          in.seekg(static_cast<std::streamoff>(at));
          in.read(piece.data(), static_cast<std::streamsize>(n));
          piece.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
          return piece;
        },
        size, file);
    return std::make_shared<AudioClip>(path, h.seconds());
  }
  // With a device: the whole file in one read, its header checked now, its
  // samples decoded once by the mixer, later (an Ogg clip takes a phone
  // tens of milliseconds: a scene load does one per share).
  std::string bytes = readWhole(in, size, file);
  const double seconds = wav ? readWavHeader(bytes, file).seconds() : readOggVorbisHeader(bytes, file).seconds();
  auto clip = std::make_shared<AudioClip>(path, seconds);
  clip->keepForDecoding(std::move(bytes), file, audio.device());
  resources.leaveForLater([weak = std::weak_ptr<const AudioClip>(clip)] {
    if (auto c = weak.lock()) c->decode();
  });
  return clip;
}

std::shared_ptr<const AudioClip> FieldTraits<std::shared_ptr<const AudioClip>>::parse(const Json& j,
                                                                                      ParseContext& ctx) {
  if (j.is_null()) return nullptr;
  if (!j.is_string()) ctx.fail("expected the resource path of a sound, or null");
  if (!ctx.resources) ctx.fail("sounds need the assets folder");
  try {
    return ctx.resources->get<AudioClip>(j.get<std::string>());
  } catch (const DataError& e) {
    ctx.fail(e.what());
  }
}

}  // namespace eng
