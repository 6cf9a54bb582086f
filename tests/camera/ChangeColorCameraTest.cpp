// Colour schemes, the runner's pacing per level and the camera's size
// transitions.
#include "camera/CameraRig.h"

#include <optional>

#include "core/Prefs.h"
#include "engine/store/Store.h"

namespace tapway::test {
namespace {

using eng::Vec3;

class ChangeColorCameraTest : public CameraRigTest {
 protected:
  eng::Image& panel() { return *rig->findChild("Panel")->getComponent<eng::Image>(); }
  eng::Object& bg(int i) { return *rig->findChild(i ? "BG1" : "BG0"); }
  const eng::Sprite* decoSprite(int i) {
    return cameraObject->findChild(i ? "Deco2" : "Deco1")->getComponent<eng::SpriteRenderer>()->sprite().get();
  }
  const eng::Sprite* polygon(int i) { return colour->daGiac[static_cast<std::size_t>(i)].get(); }
  // Marks the scheme as untouched: a background no entry uses.
  void markUntouched() {
    camera->setBackgroundColor({0, 0, 0, 0});
    panel().setColor({0, 0, 0, 0});
  }
  bool untouched() { return camera->backgroundColor() == eng::Color{0, 0, 0, 0} && panel().color().a == 0; }
};

TEST_F(ChangeColorCameraTest, FirstActivationCollectsTheActiveDecorations) {
  EXPECT_EQ(ChangeColorCamera::_instance.get(), colour);
  ASSERT_EQ(colour->sprites.size(), 2u) << "the hidden decoration is not collected";
  EXPECT_EQ(colour->_camera.get(), camera);
  EXPECT_TRUE(bg(0).activeSelf());
  EXPECT_FALSE(bg(1).activeSelf());
}

TEST_F(ChangeColorCameraTest, EntryAppliesColourPolygonAndBackgrounds) {
  bg(0).setActive(false);
  bg(1).setActive(true);
  colour->SwitchColor(3);
  EXPECT_EQ(camera->backgroundColor(), schemeColour(3));
  EXPECT_EQ(panel().color(), schemeColour(3));
  EXPECT_EQ(decoSprite(0), polygon(3));
  EXPECT_EQ(decoSprite(1), polygon(3));
  EXPECT_TRUE(bg(0).activeSelf());
  EXPECT_FALSE(bg(1).activeSelf());

  colour->SwitchColor(9);  // colour 9 with the polygon of entry 1
  EXPECT_EQ(camera->backgroundColor(), schemeColour(9));
  EXPECT_EQ(decoSprite(0), polygon(1));
}

TEST_F(ChangeColorCameraTest, OutOfTableEntriesDoNothing) {
  auto expectNothing = [&](int k) {
    SCOPED_TRACE(k);
    markUntouched();
    colour->SwitchColor(k);
    EXPECT_TRUE(untouched());
  };
  // The length of the colour table stands for entry 0.
  expectNothing(11);
  expectNothing(-1);
  colour->SwitchColor(10);
  EXPECT_EQ(camera->backgroundColor(), schemeColour(0));
  EXPECT_EQ(decoSprite(0), polygon(0));

  colour->color.push_back(schemeColour(10));
  colour->color.push_back(schemeColour(11));
  expectNothing(10);
  expectNothing(11);
  colour->SwitchColor(12);
  EXPECT_EQ(camera->backgroundColor(), schemeColour(0));
}

TEST_F(ChangeColorCameraTest, WithoutDecorationsNothingAtAllHappens) {
  colour->sprites.clear();
  markUntouched();
  for (int k : {0, 4, 7, 8, 9}) colour->SwitchColor(k);
  EXPECT_TRUE(untouched());
  EXPECT_FALSE(colour->mauTimSpeed);
  EXPECT_FALSE(colour->GiamToc);
  EXPECT_FALSE(colour->SnailColor);
}

TEST_F(ChangeColorCameraTest, SnailSchemeBlocksTheFirstEightEntries) {
  colour->SnailColor = true;
  for (int k = 0; k <= 7; ++k) {
    SCOPED_TRACE(k);
    markUntouched();
    colour->SwitchColor(k);
    EXPECT_TRUE(untouched());
    EXPECT_TRUE(colour->SnailColor);
    EXPECT_FALSE(colour->mauTimSpeed);
    EXPECT_FALSE(colour->GiamToc);
  }
  bg(0).setActive(false);
  bg(1).setActive(true);
  colour->SwitchColor(9);
  EXPECT_EQ(camera->backgroundColor(), schemeColour(9));
  EXPECT_TRUE(bg(0).activeSelf());
  EXPECT_FALSE(bg(1).activeSelf());
  EXPECT_TRUE(colour->SnailColor) << "entry 9 leaves the snail scheme on";
}

TEST_F(ChangeColorCameraTest, SnailEntrySwitchesToTheSnailBackground) {
  colour->mauTimSpeed = true;
  rigAnim->setSpeed(0.3f);
  const eng::Sprite* before = decoSprite(0);
  colour->SwitchColor(8);
  EXPECT_EQ(camera->backgroundColor(), schemeColour(8));
  EXPECT_EQ(decoSprite(0), before);
  EXPECT_FALSE(bg(0).activeSelf());
  EXPECT_TRUE(bg(1).activeSelf());
  EXPECT_TRUE(colour->SnailColor);
  EXPECT_FALSE(colour->mauTimSpeed);
  EXPECT_EQ(rigAnim->speed(), 1.0f);
}

TEST_F(ChangeColorCameraTest, FinishEntryOnlyStartsTheSlowDown) {
  colour->mauTimSpeed = true;
  markUntouched();
  colour->SwitchColor(7);
  EXPECT_TRUE(untouched());
  EXPECT_TRUE(colour->GiamToc);
  EXPECT_FALSE(colour->mauTimSpeed);
  runner->SpeedUp = 3.2f;
  frame(0.1);
  EXPECT_FLOAT_EQ(runner->SpeedUp, 3.2f + (2.6f - 3.2f) * 0.3f);
}

TEST_F(ChangeColorCameraTest, PurpleEntryStartsAt22AndSpeedsUpSlowly) {
  engine->store().setInt(keys::ValuePlayLevel, 20);
  runner->SpeedUp = 3.0f;
  colour->SwitchColor(4);
  EXPECT_EQ(runner->SpeedUp, 2.2f);
  EXPECT_TRUE(colour->mauTimSpeed);
  const float size = camera->orthographicSize();
  frame(0.1);
  EXPECT_FLOAT_EQ(runner->SpeedUp, 2.2f + (3.2f - 2.2f) * 0.005f);
  EXPECT_FLOAT_EQ(rigAnim->speed(), 1.4f) << "1 + 4 x dt, not accumulated";
  EXPECT_FLOAT_EQ(runner->Anim->speed(), 1 + (1.9f - 1) * 0.09f);
  EXPECT_TRUE(runner->Anim->getBool("Change"));
  EXPECT_FLOAT_EQ(camera->orthographicSize(), size + (6 - size) * 0.022f);
  frame(0.1);
  EXPECT_FLOAT_EQ(rigAnim->speed(), 1.4f);
}

// The runner's pacing left by an entry for a level index ("ValuePlayLevel").
// Each case starts from values no row gives, so "unchanged" shows.
TEST_F(ChangeColorCameraTest, PacingFollowsTheLevelIndex) {
  struct Case {
    int entry, levelIndex;
    std::optional<float> speed, anim, rig;
    std::optional<bool> change;
    std::optional<float> smoothing;
  } cases[] = {
      {0, 2, 2.5f, 1.22f, {}, false, {}},
      {0, 3, {}, {}, {}, {}, {}},
      {0, 8, {}, {}, {}, {}, {}},
      {0, 16, 2.7f, 1.2f, {}, true, 15.0f},
      {0, 23, 3.1f, 1.8f, {}, true, 14.0f},
      {2, 10, {}, {}, {}, {}, {}},
      {2, 16, 3.0f, 1.4f, 0.885f, true, {}},
      {2, 17, 3.0f, 1.4f, 0.885f, true, {}},
      {6, 8, 2.3f, 0.7f, 1.0f, false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("entry " + std::to_string(c.entry) + " level index " + std::to_string(c.levelIndex));
    engine->store().setInt(keys::ValuePlayLevel, c.levelIndex);
    runner->SpeedUp = 9;
    runner->Anim->setSpeed(9);
    runner->Anim->setBool("Change", !c.change.value_or(false));
    const bool changeBefore = runner->Anim->getBool("Change");
    rigAnim->setSpeed(9);
    follow->smoothing = 9;
    colour->SwitchColor(c.entry);
    EXPECT_EQ(runner->SpeedUp, c.speed.value_or(9));
    EXPECT_EQ(runner->Anim->speed(), c.anim.value_or(9));
    EXPECT_EQ(rigAnim->speed(), c.rig.value_or(9));
    EXPECT_EQ(runner->Anim->getBool("Change"), c.change.value_or(changeBefore));
    EXPECT_EQ(follow->smoothing, c.smoothing.value_or(9));
  }
}

TEST_F(ChangeColorCameraTest, NoPacingWithoutTheRunnersAnimator) {
  engine->store().setInt(keys::ValuePlayLevel, 2);
  runner->Anim = nullptr;
  runner->SpeedUp = 9;
  colour->SwitchColor(0);
  EXPECT_EQ(runner->SpeedUp, 9);
  EXPECT_EQ(camera->backgroundColor(), schemeColour(0)) << "the scheme itself still applies";
}

// Four frames of 0.25 s make exactly one second; from a far start size the
// last step is a long one.
TEST_F(ChangeColorCameraTest, LevelStartZoomReachesExactly432AfterOneSecond) {
  for (float start : {100.0f, 18.0f, 3.0f}) {
    SCOPED_TRACE(start);
    camera->setOrthographicSize(start);
    colour->timeZoomIn = 0;
    colour->zoomIn = true;
    for (int i = 0; i < 3; ++i) frame(0.25);
    EXPECT_NE(camera->orthographicSize(), 4.32f);
    frame(0.25);
    EXPECT_EQ(camera->orthographicSize(), 4.32f);
    EXPECT_EQ(colour->elapsed, 0.01f);
    EXPECT_EQ(colour->ZoomIn2, 4.32f);
  }
}

TEST_F(ChangeColorCameraTest, GameOverZoomWinsOverTheLevelStartZoom) {
  camera->setOrthographicSize(4.32f);
  colour->zoomIn = true;
  colour->transition = true;
  colour->elapsed = 0;
  colour->timeZoomIn = 0.5f;
  frame(0.25);
  EXPECT_FALSE(colour->zoomIn);
  EXPECT_EQ(colour->timeZoomIn, 0);
  EXPECT_FLOAT_EQ(colour->elapsed, 0.25f);
  EXPECT_FLOAT_EQ(camera->orthographicSize(), 4.32f + (8 - 4.32f) * 0.25f);
  for (int i = 0; i < 3; ++i) frame(0.25);
  EXPECT_EQ(camera->orthographicSize(), 8);
}

// A zero duration ends the zoom in one frame, a paused one too (0 / 0 would
// make the size NaN); a negative one leaves the size where it is.
TEST_F(ChangeColorCameraTest, GameOverZoomWithAZeroOrNegativeDuration) {
  struct Case {
    float duration, timeScale, size;
  } cases[] = {{0, 1, 8}, {0, 0, 8}, {-1, 1, 4.32f}};
  for (const Case& c : cases) {
    SCOPED_TRACE("duration " + std::to_string(c.duration) + ", time scale " + std::to_string(c.timeScale));
    engine->time().timeScale = c.timeScale;
    camera->setOrthographicSize(4.32f);
    colour->duration = c.duration;
    colour->elapsed = 0;
    colour->transition = true;
    frame(0.25);
    EXPECT_EQ(camera->orthographicSize(), c.size);
  }
}

// A destroyed decoration stops an entry at its sprite step, after the
// colour; the entries that give no sprite never touch it.
TEST_F(ChangeColorCameraTest, DestroyedDecorationStopsOnlyEntriesThatGiveASprite) {
  engine->scene().destroy(cameraObject->findChild("Deco1"));
  frame();
  markUntouched();
  EXPECT_THROW(colour->SwitchColor(3), eng::MissingReference);
  EXPECT_EQ(camera->backgroundColor(), schemeColour(3));
  EXPECT_NO_THROW(colour->SwitchColor(7));
  EXPECT_TRUE(colour->GiamToc);
  EXPECT_NO_THROW(colour->SwitchColor(8));
  EXPECT_TRUE(colour->SnailColor);
  EXPECT_TRUE(bg(1).activeSelf());
}

// The overview scales its markers by elapsed, not by its own progress.
TEST_F(ChangeColorCameraTest, OverviewScalingFollowsElapsed) {
  eng::Object* scaleObj = rig->findChild("ScaleObj");
  eng::Object* scaleSnail = rig->findChild("ScaleSnail");

  // Right after a level-start zoom (elapsed 0.01): 1 % of the way per frame.
  // There is no flag yet; the overview goes on without one.
  colour->elapsed = 0.01f;
  colour->isZoomOut = true;
  const float size = camera->orthographicSize();
  frame(0.1);
  EXPECT_FLOAT_EQ(scaleObj->localScale().x, 1.03f);
  EXPECT_FLOAT_EQ(scaleSnail->localScale().x, 1.03f + (4 - 1.03f) * 0.01f);
  EXPECT_EQ(scaleObj->localScale().z, 1);
  EXPECT_FLOAT_EQ(camera->orthographicSize(), size + (18 - size) * 0.05f);

  // After a completed game-over zoom the markers jump to their targets.
  eng::Object* flag = engine->scene().createObject("Flag");
  flag->setTag("Flag");
  colour->elapsed = 1;
  frame(0.1);
  EXPECT_EQ(scaleObj->localScale(), Vec3(4, 4, 1));
  EXPECT_EQ(scaleSnail->localScale(), Vec3(4, 4, 1));
  EXPECT_EQ(flag->localScale(), Vec3(4, 4, 1));
  EXPECT_EQ(colour->Flag.get(), flag);

  // And back in: 18 to 10 in 0.3 s; the snail marker is left as it is.
  colour->isZoomOut = false;
  colour->isZoomIn = true;
  colour->timeMapIn = 0;
  frame(0.15);
  EXPECT_FLOAT_EQ(camera->orthographicSize(), 14);
  EXPECT_EQ(scaleObj->localScale(), Vec3(1, 1, 1));
  EXPECT_EQ(flag->localScale(), Vec3(1, 1, 1));
  EXPECT_EQ(scaleSnail->localScale(), Vec3(4, 4, 1));
}

TEST_F(ChangeColorCameraTest, SnailCloseUpEndsThePurpleSpeedUp) {
  colour->SnailColor = true;
  colour->mauTimSpeed = true;
  rig->findChild("ScaleObj")->setLocalScale({2, 2, 1});
  const float size = camera->orthographicSize();
  frame(0.1);
  EXPECT_FALSE(colour->mauTimSpeed);
  // The purple step still ran this frame (it comes first), then the snail's.
  const float purple = size + (6 - size) * 0.022f;
  EXPECT_FLOAT_EQ(camera->orthographicSize(), purple + (5.5f - purple) * 0.08f);
  frame(0.1);  // the snail step alone from now on
  EXPECT_FLOAT_EQ(camera->orthographicSize(), 5.5f - (5.5f - purple) * 0.92f * 0.92f);
  EXPECT_FLOAT_EQ(rig->findChild("ScaleSnail")->localScale().x, 2 + (4 - 2) * 0.04f);
}

}  // namespace
}  // namespace tapway::test
