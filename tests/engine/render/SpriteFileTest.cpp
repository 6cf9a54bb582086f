// Sprite files read the quick way (straight from the text) must give what
// the reader that names faults gives. A byte-order mark in front of a file
// turns the quick reader down (the general JSON reader skips it), so each
// file read both ways shows the two agree, on every sprite the game has.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/render/Sprite.h"
#include "support/TestEngine.h"

namespace {

const std::string kBom = "\xef\xbb\xbf";

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Every number bit for bit (a -0 and a 0 tell apart).
template <class T>
bool sameBits(const std::vector<T>& a, const std::vector<T>& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

void expectSame(const eng::Sprite& quick, const eng::Sprite& full, const std::string& what) {
  EXPECT_TRUE(sameBits(quick.vertices, full.vertices)) << what;
  EXPECT_TRUE(sameBits(quick.colors, full.colors)) << what;
  EXPECT_EQ(quick.indices, full.indices) << what;
  EXPECT_TRUE(sameBits(std::vector<eng::Vec2>{quick.boxMin, quick.boxMax, quick.boundsMin, quick.boundsMax},
                       std::vector<eng::Vec2>{full.boxMin, full.boxMax, full.boundsMin, full.boundsMax}))
      << what;
  EXPECT_EQ(quick.path, full.path) << what;
}

TEST(SpriteFile, EverySpriteOfTheGameReadsTheSameBothWays) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tapway::test::assetsDir())) {
    const auto& p = entry.path();
    if (p.extension() != ".json" || p.parent_path().filename() != "Sprites") continue;
    const std::string text = readFile(p);
    if (text.find("\"image\"") != std::string::npos) continue;  // needs the assets folder; read one way only
    auto quick = eng::parseSprite(text, p.string(), nullptr, "S");
    auto full = eng::parseSprite(kBom + text, p.string(), nullptr, "S");
    expectSame(*quick, *full, p.string());
    ++files;
  }
  EXPECT_GT(files, 50);
}

TEST(SpriteFile, UnusualButSoundFilesReadTheSameBothWays) {
  const char* texts[] = {
      R"({})",
      R"({"shapes": []})",
      R"({"size": [2, 1], "shapes": [{"rect": [-1, -0.5, 2, 1], "color": [1, 0.5, 0]}]})",
      R"({"shapes": [{"color": [0.25, 0.5, 0.75, 0.5], "circle": [0, -0, 0.5]}, {"rect": [0, 0, 0, 0]}]})",
      R"({"shapes": [{"polygon": [[0, 0], [1, 0], [2, 0], [2, 1], [0, 1]], "color": "#FFaa0080"}]})",
      R"({"shapes": [{"polygon": [[-0, 1e-3], [1E2, 0], [1, 1]]}], "size": [1.5, 1e1]})",
  };
  for (const char* t : texts) {
    auto quick = eng::parseSprite(t, "Sprites/T.json", nullptr, "S");
    auto full = eng::parseSprite(kBom + t, "Sprites/T.json", nullptr, "S");
    expectSame(*quick, *full, t);
  }
  // Files the quick reader turns down still read (the other way): a
  // repeated key takes the last, as the general JSON reader does.
  auto twice = eng::parseSprite(R"({"size": [1, 1], "size": [4, 2]})", "Sprites/T.json", nullptr, "S");
  EXPECT_FLOAT_EQ(twice->boxMax.x, 2);
  auto escaped = eng::parseSprite(R"({"shapes": [{"rect": [0, 0, 1, 1], "color": "\u0023ff0000"}]})",
                                  "Sprites/T.json", nullptr, "S");
  EXPECT_EQ(escaped->colors.at(0), (eng::Color{1, 0, 0, 1}));
}

}  // namespace
