// The player's options as a player sets them, on a real data folder: the
// options screen shows the stored settings, its switches and slider change
// them under keys of their own (the rules' keys stay as they were), and a
// second launch finds them where they were left. The vibration switch is
// there only on a device that can buzz.
#include "flow/OptionsScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/audio/AudioSystem.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Slider.h"
#include "engine/ui/UISystem.h"
#include "platform/Haptics.h"
#include "support/GameFlow.h"
#include "support/StoreDump.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

const std::string kOptions = "/MapCanvas/OpitionsMenu/";

void openOptions(eng::Engine& e) {
  ASSERT_TRUE(test::press(e, "/MapCanvas/MenuLevel/MenuButton"));
  test::frames(e, 40);
  ASSERT_TRUE(test::press(e, "/MapCanvas/MenuMain/OptionsButton"));
  test::frames(e, 40);
}

std::string caption(eng::Engine& e, const std::string& row = "ReduceMotion") {
  return test::object(e, kOptions + row + "/Caption").getComponent<eng::Text>()->text();
}
// The device the game runs on, as far as the buzz goes.
void canBuzz(eng::Engine& e, bool can) { e.setHaptics(std::make_unique<platform::FixedHaptics>(can)); }
eng::Slider& volume(eng::Engine& e) {
  return *test::object(e, kOptions + "EffectsVolume/Slider").getComponent<eng::Slider>();
}

// The store without the options' own keys.
std::string rulesKeys(const eng::Store& s) {
  return test::dumpStore(s, {keys::OptReduceMotion, keys::OptEffectsVolume, keys::OptVibration, keys::OptGhost});
}

TEST(OptionsScreen, EachSettingIsShownChangedUnderItsOwnKeyAndKeptAcrossALaunch) {
  test::TempDir data("tapway-options");
  {
    auto e = test::gameSceneOn(data.path());
    canBuzz(*e, true);
    openOptions(*e);
    EXPECT_EQ(caption(*e), "Reduce motion: off") << "a first launch";
    EXPECT_EQ(caption(*e, "Vibration"), "Vibration: on") << "a first launch";
    EXPECT_EQ(caption(*e, "Ghost"), "Ghost: off") << "a first launch";
    EXPECT_FLOAT_EQ(volume(*e).value(), 1.0f);
    const std::string before = rulesKeys(e->store());

    ASSERT_TRUE(test::press(*e, kOptions + "Vibration"));
    EXPECT_EQ(caption(*e, "Vibration"), "Vibration: off");
    EXPECT_EQ(e->store().getInt(keys::OptVibration, -1), 0);
    EXPECT_FALSE(readVibration(e->store())) << "what the phone's buzz reads";
    ASSERT_TRUE(test::press(*e, kOptions + "Vibration"));
    EXPECT_EQ(caption(*e, "Vibration"), "Vibration: on");
    EXPECT_EQ(e->store().getInt(keys::OptVibration, -1), 1);
    ASSERT_TRUE(test::press(*e, kOptions + "Vibration"));

    ASSERT_TRUE(test::press(*e, kOptions + "Ghost"));
    EXPECT_EQ(caption(*e, "Ghost"), "Ghost: on");
    EXPECT_EQ(e->store().getInt(keys::OptGhost, -1), 1);
    EXPECT_TRUE(readGhost(e->store())) << "what a level start reads";

    ASSERT_TRUE(test::press(*e, kOptions + "ReduceMotion"));
    EXPECT_EQ(caption(*e), "Reduce motion: on");
    EXPECT_EQ(e->store().getInt(keys::OptReduceMotion), 1);
    ASSERT_TRUE(test::press(*e, kOptions + "ReduceMotion"));
    EXPECT_EQ(caption(*e), "Reduce motion: off");
    ASSERT_TRUE(test::press(*e, kOptions + "ReduceMotion"));

    // A tap a quarter of the way along the track.
    const auto track = e->ui().screenRect(test::object(*e, kOptions + "EffectsVolume/Slider"));
    ASSERT_TRUE(track);
    const eng::Vec2 at{track->x + track->w * 0.25f, track->center().y};
    e->input().pointerDown(at);
    test::frames(*e, 1);
    e->input().pointerUp(at);
    test::frames(*e, 1);
    EXPECT_NEAR(e->store().getFloat(keys::OptEffectsVolume), 0.25f, 1e-4);
    EXPECT_NEAR(e->audio().masterVolume(), 0.25f, 1e-4) << "heard at once, from every source";
    EXPECT_EQ(rulesKeys(e->store()), before) << "the options write no key of the rules";
  }
  auto e = test::gameSceneOn(data.path());
  canBuzz(*e, true);
  EXPECT_EQ(e->store().getInt(keys::OptReduceMotion), 1);
  EXPECT_EQ(e->store().getInt(keys::OptVibration, -1), 0);
  EXPECT_NEAR(e->audio().masterVolume(), 0.25f, 1e-4) << "the next launch starts at it";
  openOptions(*e);
  EXPECT_EQ(caption(*e), "Reduce motion: on");
  EXPECT_EQ(caption(*e, "Vibration"), "Vibration: off");
  EXPECT_EQ(caption(*e, "Ghost"), "Ghost: on");
  EXPECT_NEAR(volume(*e).value(), 0.25f, 1e-4);

  // Changed elsewhere while the screen was closed: the next opening shows
  // the store, not what the screen showed last.
  ASSERT_TRUE(test::press(*e, kOptions + "BackButton"));
  test::frames(*e, 40);
  e->store().setInt(keys::OptVibration, 1);
  e->store().setInt(keys::OptReduceMotion, 0);
  ASSERT_TRUE(test::press(*e, "/MapCanvas/MenuMain/OptionsButton"));
  test::frames(*e, 40);
  EXPECT_EQ(caption(*e, "Vibration"), "Vibration: on");
  EXPECT_EQ(caption(*e), "Reduce motion: off");
}

TEST(OptionsScreen, TheVibrationSwitchIsOfferedOnlyWhereTheDeviceCanBuzz) {
  for (const bool can : {false, true}) {
    SCOPED_TRACE(can ? "a device that buzzes" : "a device without a buzz");
    auto e = test::gameScene();
    canBuzz(*e, can);
    openOptions(*e);
    EXPECT_EQ(e->ui().screenRect(test::object(*e, kOptions + "Vibration")).has_value(), can);
    EXPECT_EQ(test::press(*e, kOptions + "Vibration"), can);
    EXPECT_EQ(e->store().getInt(keys::OptVibration, -1), can ? 0 : -1) << "only a shown switch is pressed";
    const auto colour = e->ui().screenRect(test::object(*e, kOptions + "ColourBlindButton"));
    ASSERT_TRUE(colour) << "the others stay";
    // The ghost switch is there either way, in the vibration switch's slot:
    // the whole row without a buzz, beside it (not over it) with one.
    const auto ghost = e->ui().screenRect(test::object(*e, kOptions + "Ghost"));
    ASSERT_TRUE(ghost);
    EXPECT_GE(ghost->y, colour->y + colour->h) << "below the rows above (screen y runs down)";
    if (can) {
      const auto buzz = e->ui().screenRect(test::object(*e, kOptions + "Vibration"));
      EXPECT_LE(ghost->x + ghost->w, buzz->x);
      EXPECT_NEAR(ghost->y, buzz->y, 0.5f);
    } else {
      EXPECT_NEAR(ghost->w, colour->w, 0.5f);
    }
    EXPECT_TRUE(test::press(*e, kOptions + "Ghost"));
    EXPECT_EQ(e->store().getInt(keys::OptGhost, -1), 1);
  }
}

TEST(OptionsScreen, TheSwitchesSayOnAndOffInOneStyle) {
  // Each switch's caption in both of its states: the switch's name, a colon,
  // then "on" or "off" in small letters.
  auto e = test::gameScene();
  canBuzz(*e, true);
  openOptions(*e);
  for (const char* button : {"ReduceMotion", "ColourBlindButton", "Vibration", "Ghost"}) {
    SCOPED_TRACE(button);
    std::vector<std::string> states;
    for (int press = 0; press < 2; ++press) {
      const std::string text = test::object(*e, kOptions + button + "/Caption").getComponent<eng::Text>()->text();
      const std::size_t colon = text.find(": ");
      ASSERT_NE(colon, std::string::npos) << text;
      states.push_back(text.substr(colon + 2));
      ASSERT_TRUE(test::press(*e, kOptions + button));
    }
    std::sort(states.begin(), states.end());
    EXPECT_EQ(states, (std::vector<std::string>{"off", "on"}));
  }
}

}  // namespace
}  // namespace tapway
