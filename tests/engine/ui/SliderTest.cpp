// The slider, headless: taps and drags along its track set its value, its
// fill and handle follow, and its bindings hear each change once.
#include "engine/ui/Slider.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/ui/Canvas.h"
#include "support/TestEngine.h"

namespace {

using eng::Vec2;

// What the slider tells.
class Heard : public eng::Component {
 public:
  std::vector<float> values;
  static void describe(eng::TypeBuilder<Heard>& b) { b.op("Set", &Heard::Set); }
  void Set(float v) { values.push_back(v); }
};

// A 400-pixel track across the middle of the screen: x from 160 to 560.
constexpr const char* kVolume = R"({"name": "Volume", "children": [
  {"name": "Heard", "components": [{"type": "Heard"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Track", "components": [
      {"type": "RectTransform", "sizeDelta": [400, 60]},
      {"type": "Image"},
      {"type": "Button"},
      {"type": "Slider", "value": 0.5, "fill": "Canvas/Track/Fill", "handle": "Canvas/Track/Handle",
       "onValueChanged": [{"target": "Heard", "component": "Heard", "operation": "Set", "argument": 0}]}],
     "children": [
      {"name": "Fill", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
        {"type": "Image", "raycastTarget": false}]},
      {"name": "Handle", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0.5], "anchorMax": [0, 0.5], "sizeDelta": [60, 60]},
        {"type": "Image"}]}]}]}]})";

class SliderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    assets.write("Prefabs/Volume.json", kVolume);
    engine = tapway::test::makeEngine(assets.path());
    engine->types().add<Heard>("Heard");
    engine->newEmptyScene();
    engine->scene().instantiate(*engine->resources().get<eng::ObjectDef>("Prefabs/Volume"), std::nullopt, std::nullopt,
                                nullptr, /*cloneSuffix=*/false);
    frame();
  }
  eng::Object& at(const std::string& path) { return *engine->scene().findPathAny("Volume/" + path); }
  eng::Slider& slider() { return *at("Canvas/Track").getComponent<eng::Slider>(); }
  std::vector<float>& heard() { return at("Heard").getComponent<Heard>()->values; }
  float fillEnd() { return at("Canvas/Track/Fill").getComponent<eng::RectTransform>()->anchorMax().x; }
  eng::RectTransform& handle() { return *at("Canvas/Track/Handle").getComponent<eng::RectTransform>(); }
  void frame() { engine->frame(1.0 / 60); }
  void down(Vec2 p) { engine->input().pointerDown(p), frame(); }
  void move(Vec2 p) { engine->input().pointerMove(p), frame(); }
  void up(Vec2 p) { engine->input().pointerUp(p), frame(); }

  tapway::test::TempDir assets{"tapway-slider"};
  std::unique_ptr<eng::Engine> engine;
};

TEST_F(SliderTest, ATapSetsTheValueUnderItAndTheFillAndHandleFollow) {
  EXPECT_FLOAT_EQ(fillEnd(), 0.5f) << "the value from the data is shown before any input";
  struct Case {
    float x;
    float value;
  };
  // On the handle, both ends, and a tap on the handle where it stands.
  for (const Case c : {Case{460, 0.75f}, Case{160, 0}, Case{559, 0.9975f}, Case{260, 0.25f}, Case{260, 0.25f}}) {
    SCOPED_TRACE(c.x);
    down({c.x, 640});
    up({c.x, 640});
    EXPECT_FLOAT_EQ(slider().value(), c.value);
    EXPECT_FLOAT_EQ(fillEnd(), c.value);
    EXPECT_FLOAT_EQ(handle().anchorMin().x, c.value);
    EXPECT_FLOAT_EQ(handle().anchorMax().x, c.value);
  }
  // The second tap at 260 changed nothing, so nothing more was told.
  EXPECT_EQ(heard(), (std::vector<float>{0.75f, 0, 0.9975f, 0.25f}));
}

TEST_F(SliderTest, ADragFollowsThePointerPastTheEndsAndPressesNothing) {
  down({300, 640});
  move({400, 640});
  EXPECT_FLOAT_EQ(slider().value(), 0.6f);
  move({900, 700});  // off the track: the drag goes on, held at the end
  EXPECT_FLOAT_EQ(slider().value(), 1.0f);
  move({-50, 640});
  EXPECT_FLOAT_EQ(slider().value(), 0.0f);
  move({200, 640});
  up({200, 640});
  EXPECT_FLOAT_EQ(slider().value(), 0.1f);
  EXPECT_EQ(heard(), (std::vector<float>{0.6f, 1, 0, 0.1f}));
  // A drag that starts off the slider leaves it alone.
  down({360, 200});
  move({500, 200});
  up({500, 200});
  EXPECT_FLOAT_EQ(slider().value(), 0.1f);
}

TEST_F(SliderTest, ValuesFromCodeAreBroughtIntoRangeAndToldOnlyWhenAsked) {
  struct Case {
    float set;
    float value;
  };
  for (const Case c :
       {Case{-0.5f, 0}, Case{1.5f, 1}, Case{std::numeric_limits<float>::quiet_NaN(), 0}, Case{0.3f, 0.3f}}) {
    slider().setValue(c.set, /*notify=*/false);
    EXPECT_FLOAT_EQ(slider().value(), c.value);
    EXPECT_FLOAT_EQ(fillEnd(), c.value);
  }
  EXPECT_TRUE(heard().empty());
  slider().setValue(0.8f);
  slider().setValue(0.8f);
  EXPECT_EQ(heard(), (std::vector<float>{0.8f}));
  // Hidden, it is not on screen and has no value under a point.
  at("Canvas/Track").setActive(false);
  EXPECT_FALSE(slider().valueAt({360, 640}));
}

}  // namespace
