// Ogg Vorbis clips (the web page's copy of the sounds): their length from the
// headers alone, refusals that name the file, and a WAV winning over an Ogg
// of the same name.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/audio/AudioClip.h"
#include "support/TestEngine.h"

namespace {

using eng::AudioClip;
using ::testing::HasSubstr;

std::string le(std::uint64_t v, int bytes) {
  std::string s;
  for (int i = 0; i < bytes; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

// One Ogg page holding `body` (its segment table made to fit).
std::string page(std::uint64_t granule, const std::string& body, int sequence) {
  std::string table;
  std::size_t left = body.size();
  do {
    const std::size_t n = left < 255 ? left : 255;
    table += static_cast<char>(n);
    left -= n;
    if (n < 255) break;
  } while (true);
  return std::string("OggS") + '\0' + '\0' + le(granule, 8) + le(7, 4) + le(static_cast<std::uint64_t>(sequence), 4) +
         le(0, 4) + static_cast<char>(table.size()) + table + body;
}

std::string identification(int channels, int rate) {
  return std::string("\x01vorbis", 7) + le(0, 4) + static_cast<char>(channels) + le(static_cast<std::uint64_t>(rate), 4) +
         le(0, 4) + le(80000, 4) + le(0, 4) + '\xb8' + '\x01';
}

// Headers and a few audio pages of `samples` samples in all.
std::string ogg(std::uint64_t samples, int rate = 44100, int channels = 1) {
  return page(0, identification(channels, rate), 0) + page(0, std::string("\x03vorbis comments", 16), 1) +
         page(samples / 2, std::string(300, 'a'), 2) + page(samples, std::string(40, 'a'), 3);
}

struct OggCase {
  const char* what;
  std::string bytes;
  double seconds;     // expected length when it loads
  const char* error;  // expected message part when it is refused
};

TEST(OggVorbisClipTest, LengthComesFromTheLastPageAndBadFilesAreRefusedByName) {
  tapway::test::TempDir dir;
  eng::EngineOptions o;
  o.assets = dir.path();
  eng::Engine engine(o);
  const std::string whole = ogg(22050);
  const std::vector<OggCase> cases = {
      {"mono at 44100", whole, 0.5, nullptr},
      {"stereo at 22050", ogg(33075, 22050, 2), 1.5, nullptr},
      // A copy cut short ends at its last whole page.
      {"cut inside the last page", whole.substr(0, whole.size() - 10), 0.25, nullptr},
      {"not Ogg", "RIFF, but no more of a wave than that", 0, "no Ogg page at its start"},
      {"Ogg but Opus", page(0, std::string("OpusHead", 8) + std::string(11, '\1'), 0) + page(960, "x", 1), 0,
       "no Vorbis identification header"},
      {"headers only", page(0, identification(1, 44100), 0), 0, "no page gives its length"},
      {"no rate", ogg(22050, 0), 0, "no channels or rate"},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const OggCase& c = cases[i];
    SCOPED_TRACE(c.what);
    const std::string path = "Sounds/case" + std::to_string(i);
    dir.write(path + ".ogg", c.bytes);
    if (!c.error) {
      auto clip = engine.resources().get<AudioClip>(path);
      EXPECT_NEAR(clip->length(), c.seconds, 1e-9);
      continue;
    }
    try {
      engine.resources().get<AudioClip>(path);
      ADD_FAILURE() << "loaded";
    } catch (const eng::DataError& e) {
      EXPECT_THAT(e.what(), HasSubstr(path + ".ogg"));
      EXPECT_THAT(e.what(), HasSubstr(c.error));
    }
  }
}

TEST(OggVorbisClipTest, AWavBesideTheOggIsTheOneRead) {
  tapway::test::TempDir dir;
  dir.write("Sounds/both.ogg", ogg(44100));
  // A WAV of 0.25 s: 11025 frames of 16-bit mono.
  const std::string fmt = std::string("fmt ") + le(16, 4) + le(1, 2) + le(1, 2) + le(44100, 4) + le(88200, 4) + le(2, 2) +
                          le(16, 2);
  const std::string data = std::string("data") + le(22050, 4) + std::string(22050, '\0');
  dir.write("Sounds/both.wav", "RIFF" + le(4 + fmt.size() + data.size(), 4) + "WAVE" + fmt + data);
  eng::EngineOptions o;
  o.assets = dir.path();
  eng::Engine engine(o);
  EXPECT_NEAR(engine.resources().get<AudioClip>("Sounds/both")->length(), 0.25, 1e-9);
}

}  // namespace
