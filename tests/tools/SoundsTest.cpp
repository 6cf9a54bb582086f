// Checks the synthesised sound effects under assets/Sounds/ (written by
// tools/gen_sounds.py) are all there and all in one format: 16-bit mono PCM
// at 44100 Hz, normalised to about -3 dBFS and faded at both ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

const std::string kSoundDir = TAPWAY_SOURCE_DIR "/assets/Sounds/";

// Every clip the game plays by name.
const std::vector<std::string> kClips = {
    "touchClick",   "jumpBirdRed1", "jumpBirdRed2", "jumpBirdRed3", "jump0",      "jump1",  "jump2",
    "jump3",        "diamond",      "buttonClick",  "birdRedDead",  "dead0",      "dead1",  "dead2",
    "gameOverShow", "levelUp",      "finishWin",    "zoomMap",      "helpDialog", "snail0", "snail1",
    "snail2",       "snail3",       "snail4",       "unlock",       "flagRing",   "beep",
};

struct Wav {
  std::string error;  // empty when the file parsed
  uint16_t format = 0, channels = 0, bits = 0;
  uint32_t rate = 0;
  std::vector<int16_t> samples;
};

uint32_t le(const std::vector<unsigned char>& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | b[at + i];
  return v;
}

// Walks the RIFF chunk list rather than assuming a 44-byte header, so a file
// with extra chunks (LIST, fact) is judged on its fmt and data chunks alone.
Wav readWav(const std::string& path) {
  Wav w;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    w.error = path + ": cannot open";
    return w;
  }
  std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" ||
      std::string(b.begin() + 8, b.begin() + 12) != "WAVE") {
    w.error = path + ": not a RIFF/WAVE file";
    return w;
  }
  bool haveFmt = false, haveData = false;
  for (size_t at = 12; at + 8 <= b.size();) {
    std::string id(b.begin() + at, b.begin() + at + 4);
    uint32_t size = le(b, at + 4, 4);
    size_t body = at + 8;
    if (body + size > b.size()) {
      w.error = path + ": chunk '" + id + "' runs past the end of the file";
      return w;
    }
    if (id == "fmt " && size >= 16) {
      w.format = le(b, body, 2);
      w.channels = le(b, body + 2, 2);
      w.rate = le(b, body + 4, 4);
      w.bits = le(b, body + 14, 2);
      haveFmt = true;
    } else if (id == "data") {
      for (size_t i = 0; i + 1 < size; i += 2) w.samples.push_back(static_cast<int16_t>(le(b, body + i, 2)));
      haveData = true;
    }
    at = body + size + (size & 1);  // chunks are padded to even length
  }
  if (!haveFmt)
    w.error = path + ": no 'fmt ' chunk";
  else if (!haveData)
    w.error = path + ": no 'data' chunk";
  return w;
}

class SoundsTest : public ::testing::TestWithParam<std::string> {};

TEST_P(SoundsTest, ClipIsPlayableAndClean) {
  const std::string path = kSoundDir + GetParam() + ".wav";
  Wav w = readWav(path);
  ASSERT_TRUE(w.error.empty()) << w.error;
  EXPECT_EQ(w.format, 1) << path << ": fmt.audioFormat (1 = PCM)";
  EXPECT_EQ(w.channels, 1) << path << ": fmt.channels";
  EXPECT_EQ(w.rate, 44100u) << path << ": fmt.sampleRate";
  EXPECT_EQ(w.bits, 16) << path << ": fmt.bitsPerSample";
  ASSERT_FALSE(w.samples.empty()) << path << ": data is empty";

  const double seconds = double(w.samples.size()) / 44100.0;
  EXPECT_GE(seconds, 0.03) << path << ": too short to hear";
  EXPECT_LE(seconds, 1.6) << path << ": longer than any effect should be";

  int peak = 0;
  for (int16_t s : w.samples) peak = std::max(peak, std::abs(int(s)));
  ASSERT_GT(peak, 0) << path << ": data is all silence";
  // Normalised to about -3 dBFS: loud enough to hear, headroom for mixing.
  const double peakDb = 20.0 * std::log10(peak / 32767.0);
  EXPECT_NEAR(peakDb, -3.0, 0.5) << path << ": peak level";

  // Faded ends: a clip that starts or stops mid-swing clicks on every play.
  EXPECT_LT(std::abs(int(w.samples.front())), 328) << path << ": first sample (no fade-in)";
  EXPECT_LT(std::abs(int(w.samples.back())), 328) << path << ": last sample (no fade-out)";
}

INSTANTIATE_TEST_SUITE_P(Clips, SoundsTest, ::testing::ValuesIn(kClips),
                         [](const ::testing::TestParamInfo<std::string>& param) { return param.param; });

// The game picks a random clip from each family; identical members would make
// the variety silently vanish.
TEST(SoundsFamilies, VariantsDiffer) {
  const std::vector<std::vector<std::string>> families = {
      {"jumpBirdRed1", "jumpBirdRed2", "jumpBirdRed3"},
      {"jump0", "jump1", "jump2", "jump3"},
      {"birdRedDead", "dead0", "dead1", "dead2"},
      {"snail0", "snail1", "snail2", "snail3"},
  };
  for (const auto& family : families) {
    std::map<std::string, std::vector<int16_t>> data;
    for (const auto& name : family) {
      Wav w = readWav(kSoundDir + name + ".wav");
      ASSERT_TRUE(w.error.empty()) << w.error;
      data[name] = w.samples;
    }
    for (size_t i = 0; i < family.size(); ++i)
      for (size_t j = i + 1; j < family.size(); ++j)
        EXPECT_FALSE(data[family[i]] == data[family[j]]) << family[i] << " and " << family[j] << " are the same clip";
  }
}

}  // namespace
