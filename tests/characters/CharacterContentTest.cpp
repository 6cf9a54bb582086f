// The roster's generated content: twenty runner templates that play alike
// and look apart, and the character view's buttons, faces and calls.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <string>

#include "characters/CharacterManager.h"
#include "engine/Engine.h"
#include "engine/audio/AudioClip.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/UISystem.h"
#include "support/GameFlow.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

// A missing or malformed file makes parse throw, which fails the calling test instead of handing
// back an empty value.
nlohmann::json readJson(const std::filesystem::path& p) {
  std::ifstream in(p);
  return nlohmann::json::parse(in);
}

// Opened in binary mode so that the contents come back unchanged on every platform; the sound
// calls are compared by these bytes.
std::string bytes(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(CharacterContent, TwentyTemplatesNamedByNumberPlayAsCharacterZeroWithBodiesOfTheirOwn) {
  const auto folder = test::assetsDir() / "Prefabs" / "Character";
  // Everything but the name and the body's sprite is character 0's: a
  // level plays the same whoever runs it.
  auto play = [](nlohmann::json t) {
    // The template is taken by value, so the erasures touch a copy and the caller can still read
    // the name and the body's sprite from its own.
    t.erase("name");
    // Body loses its whole component list here, while its other keys and the remaining children
    // stay in the comparison.
    for (auto& child : t["children"])
      if (child["name"] == "Body") child.erase("components");
    return t;
  };
  const nlohmann::json zero = readJson(folder / "0.json");
  std::set<std::string> bodies;
  for (int n = 0; n < CharacterManager::kCount; ++n) {
    SCOPED_TRACE(n);
    const nlohmann::json t = readJson(folder / (std::to_string(n) + ".json"));
    EXPECT_EQ(t["name"], std::to_string(n));
    EXPECT_EQ(play(t), play(zero));
    // The comparison with character 0 would also pass if all the templates lacked this component,
    // so its presence is checked separately.
    bool swaps = false;
    for (const auto& c : t["components"]) swaps = swaps || c["type"] == "Character";
    EXPECT_TRUE(swaps);
    for (const auto& child : t["children"])
      if (child["name"] == "Body") bodies.insert(child["components"][0]["sprite"].get<std::string>());
  }
  // A set keeps one entry per sprite name, so two templates sharing a body would leave it short of
  // kCount.
  EXPECT_EQ(bodies.size(), static_cast<std::size_t>(CharacterManager::kCount));
}

TEST(CharacterContent, TheViewHasTwentyTouchSizedButtonsWithDistinctFacesAndThreeCallsEach) {
  auto e = test::gameScene();
  CharacterManager& roster = *CharacterManager::_instance;
  // These sizes are asserted, not merely expected, because the loop below indexes the lists by
  // character number.
  ASSERT_EQ(roster.characters.size(), static_cast<std::size_t>(CharacterManager::kCount));
  ASSERT_EQ(roster.characterSprite.size(), static_cast<std::size_t>(CharacterManager::kCount));
  ASSERT_EQ(roster.characterClip.size(), static_cast<std::size_t>(CharacterManager::kCount * 3));

  // Shown (with the game-over panel round it), so that the buttons have
  // their rects.
  for (eng::Object* o = roster.characters[0]->parent(); o; o = o->parent()) o->setActive(true);
  test::frames(*e, 1);
  const float screenWidth = e->ui().screenRect(test::object(*e, "/GameOverCanvas"))->w;
  std::set<const eng::Sprite*> faces;
  for (int n = 0; n < CharacterManager::kCount; ++n) {
    SCOPED_TRACE(n);
    eng::Object& b = *roster.characters[static_cast<std::size_t>(n)];
    EXPECT_NE(b.findChild("Lock"), nullptr);
    EXPECT_NE(b.findChild("Choose"), nullptr);
    const auto rect = e->ui().screenRect(b);
    ASSERT_TRUE(rect);
    // The shorter side is scaled to a 720 px wide screen: on a canvas 1080 wide, a side of 144
    // gives 144 / 1080 * 720 = 96 and just passes.
    EXPECT_GE(std::min(rect->w, rect->h) / screenWidth * 720, 96.0f) << "touch size on a 720 px wide screen";
    auto& bindings = b.getComponent<eng::Button>()->onClick();
    // Only the last click binding is checked, so one added after it would break this.
    EXPECT_EQ(bindings.back().operation, "SelectCharacter" + std::to_string(n));
    faces.insert(roster.characterSprite[static_cast<std::size_t>(n)].get());
  }
  EXPECT_EQ(faces.size(), static_cast<std::size_t>(CharacterManager::kCount));

  std::set<std::string> calls;
  for (const auto& clip : roster.characterClip) {
    EXPECT_LE(clip->length(), 0.5) << clip->name();
    // Comparing file contents catches one sound stored under two names, which comparing clip names
    // would miss.
    calls.insert(bytes(test::assetsDir() / (clip->name() + ".wav")));
  }
  EXPECT_EQ(calls.size(), roster.characterClip.size()) << "every call sounds different";
}

}  // namespace
}  // namespace tapway
