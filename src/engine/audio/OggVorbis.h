#pragma once
// Ogg Vorbis sounds: the web page's copy of the assets carries its effects
// as NAME.ogg (a tenth of the WAV's size) where the desktop's has NAME.wav.
// The clip's length comes from the headers alone, as a WAV's does, so a
// headless run needs no decoder: the sample rate from the identification
// header, the number of samples from the last page's granule position
// (exactly the WAV's frame count for a file encoded from one).
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

struct OggVorbisHeader {
  int channels = 0;
  int sampleRate = 0;        // samples per second
  std::uint64_t samples = 0;  // per channel
  double seconds() const { return static_cast<double>(samples) / sampleRate; }
};

// Reads the headers of an Ogg Vorbis file held in `bytes`. Throws DataError
// starting with `file`.
OggVorbisHeader readOggVorbisHeader(std::string_view bytes, const std::string& file);

}  // namespace eng
