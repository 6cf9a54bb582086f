// The rig's view turns and the close-up, driven by taps over the arrow block
// under the runner's ahead cast.
#include "camera/CameraRig.h"

namespace tapway::test {
namespace {

using RotationCameraTest = CameraRigTest;

TEST_F(RotationCameraTest, CreationSetsTheSizesAndRegisters) {
  EXPECT_EQ(RotationCamera::_instance.get(), rotation);
  EXPECT_EQ(rotation->zoom1, 3.5f);
  EXPECT_EQ(rotation->zoom2, 4.2f);
  EXPECT_EQ(rotation->zoomTime, 5.0f);
  EXPECT_TRUE(camera->orthographic());
}

// Which directions a tap arms, by the arrow's angle. Every case starts from
// all three armed, so "unchanged" is told apart from every outcome.
TEST_F(RotationCameraTest, TapArmsTheDirectionByTheArrowAngle) {
  struct Case {
    int state;
    float z;
    bool right, left, mid;
  } cases[] = {
      {1, 270, true, false, false},   {2, 270, true, true, false},  //
      {1, 0, false, false, true},     {2, 0, false, false, true},   //
      {1, 90, false, true, false},    {2, 90, false, true, false},  //
      {1, 180, true, true, true},     {2, 180, true, true, true},   //
      {1, 269.99f, true, true, true}, {2, 269.99f, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("state " + std::to_string(c.state) + " at " + std::to_string(c.z));
    rotation->right = rotation->left = rotation->mid = true;
    rotation->rayShoot = rotation->rayShootNguoc = false;
    rotation->state = c.state;
    aheadIsArrow(c.z);
    tapFrame();
    EXPECT_EQ(rotation->right, c.right);
    EXPECT_EQ(rotation->left, c.left);
    EXPECT_EQ(rotation->mid, c.mid);
    EXPECT_EQ(rotation->rayShoot, c.state == 1);
    EXPECT_EQ(rotation->rayShootNguoc, c.state == 2);
  }
}

TEST_F(RotationCameraTest, TapOverNothingArmsTheTurnAndKeepsTheDirections) {
  rotation->state = 1;
  rotation->right = true;
  aheadIsNothing();
  tapFrame();
  EXPECT_TRUE(rotation->rayShoot);
  EXPECT_TRUE(rotation->right);
  EXPECT_FALSE(rotation->left);
  EXPECT_FALSE(rotation->mid);
}

TEST_F(RotationCameraTest, TapInStateZeroOnlyEndsTheColourZooms) {
  rotation->state = 0;
  rotation->right = true;
  colour->zoomIn = true;
  colour->transition = true;
  aheadIsArrow(270);
  tapFrame();
  EXPECT_FALSE(colour->zoomIn);
  EXPECT_FALSE(colour->transition);
  EXPECT_FALSE(rotation->rayShoot);
  EXPECT_FALSE(rotation->rayShootNguoc);
  EXPECT_FALSE(rotation->isZoomin);
  EXPECT_FALSE(rotation->isZoomOut);
  EXPECT_TRUE(rotation->right);
  EXPECT_FALSE(rotation->left);
  EXPECT_FALSE(rotation->mid);
}

// While the game's time stands still (paused, the help panel) a tap is no
// tap of the game's: it neither ends the level-start zoom nor toggles the
// close-up nor arms a turn, and it is not kept for later.
TEST_F(RotationCameraTest, ATapWhileTimeStandsStillDoesNothing) {
  for (const int state : {1, 2, 3}) {
    SCOPED_TRACE("state " + std::to_string(state));
    rotation->state = state;
    rotation->isZoomin = rotation->isZoomOut = false;
    rotation->rayShoot = rotation->rayShootNguoc = false;
    colour->zoomIn = true;
    aheadIsArrow(270);
    engine->time().timeScale = 0;
    tapFrame();
    engine->time().timeScale = 1;
    frame();
    EXPECT_TRUE(colour->zoomIn);
    EXPECT_FALSE(rotation->isZoomin || rotation->isZoomOut);
    EXPECT_FALSE(rotation->rayShoot || rotation->rayShootNguoc);
  }
}

// Forward over a right arrow: "Right" from the frame after the tap on, the
// rig turns into "Rotation"; an up arrow with mid armed turns it back.
TEST_F(RotationCameraTest, ForwardTurnRaisesRightThenAnUpArrowLowersIt) {
  rotation->state = 1;
  aheadIsArrow(270);
  tapFrame();
  EXPECT_FALSE(rigAnim->getBool("Right")) << "the turn runs before the tap is read";
  frame();
  EXPECT_TRUE(rigAnim->getBool("Right"));
  EXPECT_FALSE(rigAnim->getBool("Left"));
  EXPECT_EQ(rigAnim->currentState().name, "Rotation");

  aheadIsArrow(0);
  tapFrame();  // arms mid
  frame();     // lowers the bool of the state the rig is in
  EXPECT_FALSE(rigAnim->getBool("Right"));
  frame();
  EXPECT_EQ(rigAnim->currentState().name, "Idle");
  EXPECT_TRUE(rotation->rayShoot) << "nothing here disarms the turn";
}

// A 270 tap arms left too in the reverse turn only: a later 90 arrow then
// raises "Right" (reverse) or nothing (forward).
TEST_F(RotationCameraTest, LaterLeftArrowActsOnlyInTheReverseTurn) {
  for (int state : {1, 2}) {
    SCOPED_TRACE(state);
    rotation->rayShoot = rotation->rayShootNguoc = false;
    rotation->right = rotation->left = rotation->mid = false;
    rotation->state = state;
    aheadIsArrow(270);
    tapFrame();
    rigAnim->setBool("Right", false);
    rigAnim->setBool("Left", false);
    aheadIsArrow(90);
    frame();
    EXPECT_EQ(rigAnim->getBool("Right"), state == 2);
    EXPECT_FALSE(rigAnim->getBool("Left"));
  }
}

TEST_F(RotationCameraTest, BothTurnsArmedActInTheSameFrame) {
  rotation->right = true;
  rotation->rayShoot = rotation->rayShootNguoc = true;
  aheadIsArrow(270);
  frame();
  EXPECT_TRUE(rigAnim->getBool("Left")) << "reverse turn";
  EXPECT_TRUE(rigAnim->getBool("Right")) << "forward turn";
}

TEST_F(RotationCameraTest, UpArrowWithTheRigAtRestChangesNothing) {
  rotation->mid = true;
  rotation->rayShoot = true;
  aheadIsArrow(0);
  frame();
  frame();
  EXPECT_EQ(rigAnim->currentState().name, "Idle");
  EXPECT_FALSE(rigAnim->getBool("Right"));
  EXPECT_FALSE(rigAnim->getBool("Left"));
}

// The close-up picks in or out from the size at the tap. The thresholds are
// double-precision 4.1 and 3.1: the single-precision 4.1 and 3.1 lie just
// below them.
TEST_F(RotationCameraTest, CloseUpTapChoosesFromTheCurrentSize) {
  struct Case {
    float size;
    bool in, out;
  } cases[] = {{4.2f, true, false},       {4.1000004f, true, false}, {4.1f, false, true}, {3.5f, false, true},
               {3.1000001f, false, true}, {3.1f, false, false},      {2.0f, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    rotation->state = 3;
    rotation->isZoomin = rotation->isZoomOut = false;
    camera->setOrthographicSize(c.size);
    tapFrame();
    EXPECT_EQ(rotation->isZoomin, c.in);
    EXPECT_EQ(rotation->isZoomOut, c.out);
  }
}

TEST_F(RotationCameraTest, CloseUpEasesTowardTheNearSizeWithoutOvershoot) {
  rotation->state = 3;
  camera->setOrthographicSize(4.2f);
  tapFrame();
  ASSERT_TRUE(rotation->isZoomin);
  frame(0.1);
  EXPECT_FLOAT_EQ(camera->orthographicSize(), 4.2f + (3.3f - 4.2f) * 0.5f);
  EXPECT_EQ(rotation->zoom1, 3.3f);
  frame(0.3);  // 5 x 0.3 > 1: lands on the target, never past it
  EXPECT_EQ(camera->orthographicSize(), 3.3f);

  // Below 4.1 a second tap zooms back out toward 4.2.
  tapFrame();
  EXPECT_FALSE(rotation->isZoomin);
  EXPECT_TRUE(rotation->isZoomOut);
  frame(0.3);
  EXPECT_EQ(camera->orthographicSize(), 4.2f);
}

// The close-up drives mainCamera but eases from the size of the scene's main
// camera; here they are two cameras, so the start size shows which was read.
TEST_F(RotationCameraTest, CloseUpEasesFromTheScenesMainCamera) {
  eng::Camera* driven = engine->scene().addComponent<eng::Camera>(*engine->scene().createObject("Close"));
  driven->setMain(false);
  rotation->mainCamera = driven;
  camera->setOrthographicSize(4.0f);
  for (bool in : {true, false}) {
    SCOPED_TRACE(in ? "in" : "out");
    rotation->isZoomin = in;
    rotation->isZoomOut = !in;
    driven->setOrthographicSize(3.6f);
    frame(0.1);  // f = 5 x 0.1
    EXPECT_FLOAT_EQ(driven->orthographicSize(), 4.0f + ((in ? 3.3f : 4.2f) - 4.0f) * 0.5f);
    EXPECT_EQ(camera->orthographicSize(), 4.0f);
  }
}

}  // namespace
}  // namespace tapway::test
