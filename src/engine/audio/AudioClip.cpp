#include "engine/audio/AudioClip.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/Resources.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/MixerLibrary.h"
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

WavHeader readWavHeader(std::string_view b, const std::string& file) {
  auto fail = [&](const std::string& why) -> DataError { return DataError(file + ": " + why); };
  if (b.size() < 12 || b.substr(0, 4) != "RIFF" || b.substr(8, 4) != "WAVE") throw fail("not a RIFF/WAVE file");
  WavHeader h;
  bool haveFmt = false, haveData = false;
  // Walk the chunk list rather than assume a 44-byte header: editors add
  // LIST and fact chunks before or after the samples.
  for (std::size_t at = 12; at + 8 <= b.size();) {
    const std::string_view id = b.substr(at, 4);
    const std::uint64_t size = le(b, at + 4, 4);
    const std::size_t body = at + 8;
    if (id == "fmt ") {
      if (size < 16 || body + 16 > b.size()) throw fail("fmt chunk is too short");
      h.encoding = static_cast<int>(le(b, body, 2));
      h.channels = static_cast<int>(le(b, body + 2, 2));
      h.sampleRate = static_cast<int>(le(b, body + 4, 4));
      h.frameBytes = static_cast<int>(le(b, body + 12, 2));
      h.bitsPerSample = static_cast<int>(le(b, body + 14, 2));
      if (h.encoding == kExtensible) {
        if (size < 40 || body + 26 > b.size()) throw fail("fmt chunk is too short for its extensible format");
        h.encoding = static_cast<int>(le(b, body + 24, 2));
      }
      haveFmt = true;
    } else if (id == "data") {
      if (body + size > b.size())
        throw fail("data chunk runs past the end of the file (" + std::to_string(size) + " bytes declared, " +
                   std::to_string(b.size() - body) + " present)");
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

AudioClip::AudioClip(std::string name, double lengthSeconds) : name_(std::move(name)), length_(lengthSeconds) {}

// A clip holds samples only when a device was opened, so the mixer is loaded.
AudioClip::~AudioClip() {
  if (chunk_) MixerLibrary::loaded()->freeChunk(chunk_);
}

void AudioClip::attachChunk(Mix_Chunk* chunk, std::shared_ptr<void> device) {
  if (chunk_) MixerLibrary::loaded()->freeChunk(chunk_);
  chunk_ = chunk;
  device_ = std::move(device);
}

std::shared_ptr<const AudioClip> loadAudioClip(Resources& resources, const std::string& path, AudioSystem& audio) {
  // A bundle may carry the sound as Ogg Vorbis in place of WAV (the web
  // page's does); the mixer decodes either.
  auto full = resources.file(path, ".wav");  // refuses paths that leave the assets folder
  const bool ogg = !std::filesystem::exists(full) && std::filesystem::exists(resources.file(path, ".ogg"));
  if (ogg) full = resources.file(path, ".ogg");
  const std::string file = path + (ogg ? ".ogg" : ".wav");
  std::ifstream in(full, std::ios::binary);
  if (!in) throw DataError(path + ".wav: no such sound file");
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const double seconds = ogg ? readOggVorbisHeader(bytes, file).seconds() : readWavHeader(bytes, file).seconds();
  auto clip = std::make_shared<AudioClip>(path, seconds);
  if (audio.hasDevice()) {
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size()));
    Mix_Chunk* chunk = rw ? MixerLibrary::loaded()->loadWavRw(rw, 1) : nullptr;
    if (!chunk) throw DataError(file + ": the mixer cannot decode it: " + Mix_GetError());
    clip->attachChunk(chunk, audio.device());
  }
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
