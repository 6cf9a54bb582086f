// The colour-blind-safe colours: every pair a player must tell apart keeps
// its contrast under the three common colour-vision deficiencies, and the
// option that switches them to is the player's, kept across launches.
//
// The deficiencies are simulated with the matrices of Machado, Oliveira and
// Fernandes (2009) at full severity, applied to linear RGB. The metric is
// the luminance contrast ratio (L1 + 0.05) / (L2 + 0.05) of the simulated
// colours, with the sRGB luminance weights; the threshold is 3:1, what the
// web's accessibility rules ask of the parts of a picture that must be seen.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "camera/ChangeColorCamera.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "flow/DeathHeatMap.h"
#include "flow/MenuScripts.h"
#include "flow/StatisticsPlot.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

using Matrix = std::array<std::array<double, 3>, 3>;

struct Deficiency {
  const char* name;
  Matrix m;
};

const Deficiency kDeficiencies[] = {
    {"normal vision", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

constexpr double kMinContrast = 3.0;

double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const eng::Color& c, const Matrix& m) {
  const double rgb[3] = {linear(c.r), linear(c.g), linear(c.b)};
  double s[3];
  for (int r = 0; r < 3; ++r) s[r] = std::clamp(m[r][0] * rgb[0] + m[r][1] * rgb[1] + m[r][2] * rgb[2], 0.0, 1.0);
  return 0.2126 * s[0] + 0.7152 * s[1] + 0.0722 * s[2];
}

double contrast(const eng::Color& a, const eng::Color& b, const Matrix& m) {
  const double la = luminance(a, m), lb = luminance(b, m);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

eng::Color hex(const std::string& h) {
  auto byte = [&](int i) { return std::stoi(h.substr(1 + 2 * i, 2), nullptr, 16) / 255.0f; };
  return {byte(0), byte(1), byte(2), 1};
}

// Colour of shape `i` of a sprite file, -1 the last: the art draws most
// blocks as their bevel (0), their face (1) and then their mark (2 on).
eng::Color shapeColour(const std::string& spritePath, int i) {
  std::ifstream in(test::assetsDir() / (spritePath + ".json"));
  std::stringstream text;
  text << in.rdbuf();
  const eng::Json shapes = eng::Json::parse(text.str()).at("shapes");
  const std::size_t at = i < 0 ? shapes.size() - static_cast<std::size_t>(-i) : static_cast<std::size_t>(i);
  return hex(shapes.at(at).at("color").get<std::string>());
}

// The marks a player reads on the blocks of a level, each on the part of its
// block it is drawn on, by shape index in the block's sprite. Left out: the
// plain tile's faint centre dot and the crate's plank (texture that tells
// nothing), and a spike's shaded face (its lit faces draw it on the pit).
struct Mark {
  const char* sprite;  // under Sprites/, as a level places it
  int mark, ground;
  const char* what;
};
constexpr Mark kMarks[] = {
    {"Arrow", 2, 1, "the arrow glyph on its block"},
    {"GreenArrow", 2, 1, "the glyph of the block ahead on its face"},
    {"JumpPad", 2, 1, "the jump pad's spring on its face"},
    {"JumpPad", -1, 1, "a jump pad's chevron on its face"},
    {"StartBlock", 2, 1, "the start block's ring on its face"},
    {"StartBlock", -1, 1, "the start block's play mark on its face"},
    {"Saw", 1, 0, "a saw's tooth on its plate"},
    {"Saw", 13, 0, "the saw blade on its plate"},
    {"Spikes", 2, 1, "a spike's lit face in its pit"},
    {"Spikes", 3, 1, "a spike's side in its pit"},
    {"Finish", 1, 0, "the finish's chequer"},
    {"Stop", 2, 1, "the stop sign's bar"},
};

// The sprite a level shows for `name`: with the colour-blind set the one the
// option swaps in, if any.
std::string shown(const ChangeColorCamera& camera, const std::string& name, bool colourBlind) {
  const std::string plain = "Sprites/" + name;
  if (colourBlind)
    for (std::size_t i = 0; i < std::min(camera.plainSprites.size(), camera.colourBlindSprites.size()); ++i)
      if (camera.plainSprites[i]->path == plain) return camera.colourBlindSprites[i]->path;
  return plain;
}

TEST(Palette, TheSimulationTakesRedAwayFromProtanopes) {
  // A saturated red on black: 5.3:1 to normal eyes, under 3.5:1 without
  // the long-wave cones.
  const eng::Color red{1, 0, 0, 1}, black{0, 0, 0, 1};
  EXPECT_GT(contrast(red, black, kDeficiencies[0].m), 5.0);
  EXPECT_LT(contrast(red, black, kDeficiencies[1].m), 3.5);
}

TEST(Palette, ColourBlindColoursKeepTheirContrastUnderEveryDeficiency) {
  auto e = test::gameScene();
  const ChangeColorCamera& camera = *ChangeColorCamera::_instance;
  ASSERT_EQ(camera.colorBlind.size(), camera.color.size());
  ASSERT_EQ(camera.colorBlind.size(), 10u);

  struct Pair {
    std::string what;
    eng::Color a, b;
  };
  const eng::Color path = shapeColour("Sprites/Ground", 1);
  std::vector<Pair> pairs;
  for (std::size_t k = 0; k < camera.colorBlind.size(); ++k)
    pairs.push_back({"a block on scheme entry " + std::to_string(k), path, camera.colorBlind[k]});
  pairs.push_back({"a saw's teeth on the path", shapeColour("Sprites/Saw", 1), path});
  // The HUD's text on its bar, which takes the scheme's colour.
  const eng::Color hudText = test::object(*e, "/Canvas/Score").getComponent<eng::Text>()->color();
  for (std::size_t k = 0; k < camera.colorBlind.size(); ++k)
    pairs.push_back({"the HUD's text on scheme entry " + std::to_string(k), hudText, camera.colorBlind[k]});
  // Every mark on its block, as the option shows it; every block it swaps
  // is among them.
  ASSERT_EQ(camera.colourBlindSprites.size(), camera.plainSprites.size());
  ASSERT_FALSE(camera.colourBlindSprites.empty());
  std::set<std::string> checked;
  for (const Mark& m : kMarks) {
    const std::string s = shown(camera, m.sprite, true);
    checked.insert(s);
    pairs.push_back({std::string(m.what) + " (" + s + ")", shapeColour(s, m.mark), shapeColour(s, m.ground)});
  }
  for (const auto& s : camera.colourBlindSprites) EXPECT_TRUE(checked.count(s->path)) << s->path << " has no mark checked";

  for (const Deficiency& d : kDeficiencies)
    for (const Pair& p : pairs) EXPECT_GE(contrast(p.a, p.b, d.m), kMinContrast) << p.what << ", " << d.name;
}

// The statistics screen's charts and the death heat map, in one palette
// for every player: each bar on the plot's ground, the deaths inside the
// attempts, and each step of the heat ramp on its plate and its count on
// it. The plate is see-through, so it is taken over the lightest thing it
// can lie on, the path.
TEST(Palette, TheStatisticsChartsAndTheDeathHeatMapReadForEveryEye) {
  auto e = test::gameScene();
  auto over = [](const eng::Color& top, const eng::Color& under) {
    const float a = top.a;
    return eng::Color{top.r * a + under.r * (1 - a), top.g * a + under.g * (1 - a), top.b * a + under.b * (1 - a), 1};
  };
  const eng::Color plate = over(DeathHeatMap::kPlate, shapeColour("Sprites/Ground", 1));
  struct Pair {
    std::string what;
    eng::Color a, b;
  };
  std::vector<Pair> pairs{
      {"the attempts on the plot", StatisticsPlot::kAttempts, StatisticsPlot::kGround},
      {"the deaths on the plot", StatisticsPlot::kDeaths, StatisticsPlot::kGround},
      {"the deaths inside the attempts", StatisticsPlot::kDeaths, StatisticsPlot::kAttempts},
      {"the best times on the plot", StatisticsPlot::kBestTime, StatisticsPlot::kGround},
      {"the plot's labels", over(StatisticsPlot::kInk, StatisticsPlot::kGround), StatisticsPlot::kGround},
  };
  constexpr int kMost = 6;
  for (int deaths = 1; deaths <= kMost; ++deaths) {
    const eng::Color mark = DeathHeatMap::heat(deaths, kMost);
    pairs.push_back({"a heat mark of " + std::to_string(deaths) + " on its plate", mark, plate});
    pairs.push_back({"the count on a heat mark of " + std::to_string(deaths), over(DeathHeatMap::kPlate, mark), mark});
  }
  for (const Deficiency& d : kDeficiencies)
    for (const Pair& p : pairs) EXPECT_GE(contrast(p.a, p.b, d.m), kMinContrast) << p.what << ", " << d.name;

  // The legend shows the plot's own colours.
  const std::string legend = "/MapCanvas/StatisticsMenu/Legend";
  const std::pair<const char*, eng::Color> swatches[] = {
      {"Attempts", StatisticsPlot::kAttempts}, {"Deaths", StatisticsPlot::kDeaths}, {"Best", StatisticsPlot::kBestTime}};
  for (const auto& [name, colour] : swatches) {
    const eng::Color shown = test::object(*e, legend + name + "/Colour").getComponent<eng::Image>()->color();
    EXPECT_NEAR(shown.r, colour.r, 1e-3) << name;
    EXPECT_NEAR(shown.g, colour.g, 1e-3) << name;
    EXPECT_NEAR(shown.b, colour.b, 1e-3) << name;
  }
}

// The HUD bar is drawn in the scheme's colour: with the colour-blind set in
// force it takes that set's colour from the level's start, before any marker
// (levels 1 to 15 have none), and follows the switch both ways at once.
TEST(Palette, TheHudBarAndTheBackgroundTakeTheSetInForceFromTheStart) {
  auto e = test::gameScene([](eng::Store& s) {
    s.setInt("HelpPanel", 1);
    s.setInt(std::string(ChangeColorCamera::kColourBlindKey), 1);
  });
  ChangeColorCamera& camera = *ChangeColorCamera::_instance;
  ASSERT_TRUE(camera.colourBlindOn());
  eng::Image& bar = *test::object(*e, "/Canvas/TopBar").getComponent<eng::Image>();
  const eng::Camera& main = *eng::Camera::main(e->scene());
  ASSERT_TRUE(test::enterLevel(*e, 1));
  test::frames(*e, 30);
  EXPECT_EQ(bar.color(), camera.colorBlind[0]);
  EXPECT_EQ(main.backgroundColor(), camera.colorBlind[9]);

  camera.ToggleColourBlind();
  EXPECT_EQ(bar.color(), camera.color[0]);
  EXPECT_EQ(main.backgroundColor(), camera.color[9]);
  camera.ToggleColourBlind();
  EXPECT_EQ(bar.color(), camera.colorBlind[0]);

  // A scheme entry applied, then the switch: the same entry of the other set.
  camera.SwitchColor(5);
  EXPECT_EQ(bar.color(), camera.colorBlind[5]);
  camera.ToggleColourBlind();
  EXPECT_EQ(bar.color(), camera.color[5]);
  EXPECT_EQ(main.backgroundColor(), camera.color[5]);
}

// Without the option too, the start block's marks stand off its face for
// every eye (the block is the same in both sets).
TEST(Palette, TheStartBlocksMarksKeepTheirContrastInThePlainSet) {
  auto e = test::gameScene();
  const ChangeColorCamera& camera = *ChangeColorCamera::_instance;
  for (const Mark& m : kMarks) {
    if (std::string(m.sprite) != "StartBlock") continue;
    const std::string s = shown(camera, m.sprite, false);
    for (const Deficiency& d : kDeficiencies)
      EXPECT_GE(contrast(shapeColour(s, m.mark), shapeColour(s, m.ground), d.m), kMinContrast) << m.what << ", "
                                                                                               << d.name;
  }
}

TEST(Palette, TheOptionIsOnTheOptionsScreenAndKeptAcrossLaunches) {
  test::TempDir data("palette");
  const std::string button = "/MapCanvas/OpitionsMenu/ColourBlindButton";
  {
    eng::EngineOptions o;
    o.assets = test::assetsDir();
    o.dataDir = data.path();
    auto e = std::make_unique<eng::Engine>(o);
    registerGameTypes(e->types());
    e->loadSceneNow(std::string(names::kSceneGame));
    test::frames(*e, 1);
    EXPECT_FALSE(ChangeColorCamera::_instance->colourBlindOn());
    MenuScripts::_instance->BackToMenu();
    test::seconds(*e, 0.5);
    MenuScripts::_instance->NextToOptions();
    test::seconds(*e, 0.5);
    ASSERT_TRUE(test::press(*e, button));
    EXPECT_EQ(e->store().getInt(ChangeColorCamera::kColourBlindKey), 1);
    EXPECT_EQ(test::object(*e, button + "/Caption").getComponent<eng::Text>()->text(), "Colour-blind colours: on");
  }

  // The next launch starts with them: the scheme, the blocks of a level
  // and the runner's highlight.
  eng::EngineOptions o;
  o.assets = test::assetsDir();
  o.dataDir = data.path();
  auto e = std::make_unique<eng::Engine>(o);
  registerGameTypes(e->types());
  e->store().setInt("HelpPanel", 1);
  e->loadSceneNow(std::string(names::kSceneGame));
  test::frames(*e, 1);
  ChangeColorCamera& camera = *ChangeColorCamera::_instance;
  ASSERT_TRUE(camera.colourBlindOn());
  EXPECT_EQ(test::object(*e, button + "/Caption").getComponent<eng::Text>()->text(), "Colour-blind colours: on");
  ASSERT_TRUE(test::enterLevel(*e, 6));  // jump pads come in here
  test::frames(*e, 10);
  camera.SwitchColor(0);
  EXPECT_EQ(eng::Camera::main(e->scene())->backgroundColor(), camera.colorBlind[0]);

  auto countSprites = [&](const std::shared_ptr<const eng::Sprite>& sprite) {
    int n = 0;
    for (eng::Object* root : e->scene().findAllWithTag(names::kTagLevel)) {
      std::vector<eng::SpriteRenderer*> rs;
      root->getComponentsInChildren<eng::SpriteRenderer>(rs, true);
      for (auto* r : rs) n += r->sprite() == sprite;
    }
    return n;
  };
  const auto plainJump = e->resources().get<eng::Sprite>("Sprites/JumpPad");
  const auto safeJump = e->resources().get<eng::Sprite>("Sprites/JumpPadCB");
  EXPECT_EQ(countSprites(plainJump), 0);
  EXPECT_GT(countSprites(safeJump), 0);
  EXPECT_EQ(PlayerController::_instance->GreenArrow, e->resources().get<eng::Sprite>("Sprites/GreenArrowCB"));

  // Off again: back to the plain colours at once, and stored.
  camera.ToggleColourBlind();
  EXPECT_EQ(e->store().getInt(ChangeColorCamera::kColourBlindKey), 0);
  EXPECT_EQ(eng::Camera::main(e->scene())->backgroundColor(), camera.color[0]);
  EXPECT_EQ(countSprites(safeJump), 0);
  EXPECT_GT(countSprites(plainJump), 0);
}

}  // namespace
}  // namespace tapway
