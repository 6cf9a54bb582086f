// The follow camera's chase of the runner, one move per physics step.
#include <gtest/gtest.h>

#include <memory>

#include "app/GameTypes.h"
#include "camera/FollowCamera.h"
#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "support/TestEngine.h"

namespace tapway::test {
namespace {

using eng::Vec3;

class FollowCameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = makeEngine();
    registerCameraTypes(engine->types());
    engine->newEmptyScene();
    cameraObject = engine->scene().createObject("Main Camera");
    camera = engine->scene().addComponent<eng::Camera>(*cameraObject);
    follow = engine->scene().addComponent<FollowCamera>(*cameraObject);
  }
  eng::Object* runnerAt(Vec3 p) {
    eng::Object* r = engine->scene().createObject("Runner");
    r->setTag("Player");
    r->setPosition(p);
    return r;
  }
  void step() { engine->frame(0.02); }  // exactly one physics step

  std::unique_ptr<eng::Engine> engine;
  eng::Object* cameraObject = nullptr;
  eng::Camera* camera = nullptr;
  FollowCamera* follow = nullptr;
};

TEST_F(FollowCameraTest, CreationLimitsOnlyLayerTenAndStartsOff) {
  EXPECT_EQ(FollowCamera::_instance.get(), follow);
  EXPECT_FALSE(follow->isFollow);
  for (int layer = 0; layer < 32; ++layer)
    EXPECT_EQ(camera->layerCullDistances()[static_cast<std::size_t>(layer)], layer == 10 ? 15.0f : 0.0f) << layer;
}

// Smoothing 15 and a 0.02 s step: the followed point lies 30 % of the way to
// the runner and the camera moves a quarter of that, 7.5 % of the distance.
// The runner's depth plays no part.
TEST_F(FollowCameraTest, OneStepMovesSevenAndAHalfPercentOfTheDistance) {
  cameraObject->setPosition({0, 0, -10});
  runnerAt({8, -6, 0});
  follow->smoothing = 15;
  follow->isFollow = true;
  follow->setup();
  step();
  EXPECT_FLOAT_EQ(follow->interpVelocity, 150);
  EXPECT_NEAR(follow->targetPos.x, 2.4f, 1e-5);
  EXPECT_NEAR(follow->targetPos.y, -1.8f, 1e-5);
  EXPECT_EQ(follow->targetPos.z, -10);
  EXPECT_NEAR(cameraObject->position().x, 0.6f, 1e-5);
  EXPECT_NEAR(cameraObject->position().y, -0.45f, 1e-5);
  EXPECT_EQ(cameraObject->position().z, -10);
}

// Right above the runner the followed point is the camera itself, and the
// camera eases a quarter of the way to it plus the offset, along z as well.
TEST_F(FollowCameraTest, OverTheRunnerOnlyTheOffsetMovesIt) {
  cameraObject->setPosition({5, 5, -10});
  runnerAt({5, 5, 0});
  follow->smoothing = 15;
  follow->offset = {0, 2, 4};
  follow->isFollow = true;
  follow->setup();
  step();
  EXPECT_EQ(follow->targetPos, Vec3(5, 5, -10));
  EXPECT_EQ(cameraObject->position(), Vec3(5, 5.5f, -9));
  step();
  EXPECT_EQ(cameraObject->position().z, -8) << "a quarter of the offset's z on every step";
}

TEST_F(FollowCameraTest, DeadSnapsOntoTheFollowedPoint) {
  cameraObject->setPosition({0, 0, -10});
  runnerAt({10, 0, 0});
  follow->smoothing = 15;
  follow->offset = {0, 1, 0};
  follow->isDead = true;
  follow->isFollow = true;
  follow->setup();
  step();
  EXPECT_NEAR(cameraObject->position().x, 3, 1e-5);
  EXPECT_EQ(cameraObject->position().y, 1);
}

TEST_F(FollowCameraTest, WithoutARunnerSetupFindsNothingAndTheCameraStays) {
  cameraObject->setPosition({1, 2, -10});
  follow->smoothing = 15;
  follow->offset = {0, 3, 0};
  follow->isFollow = true;
  follow->setup();
  EXPECT_FALSE(follow->target);
  step();
  EXPECT_EQ(cameraObject->position(), Vec3(1, 2, -10));

  // A runner appears later: setup finds it, and keeps it while it lives.
  eng::Object* first = runnerAt({1, 2, 0});
  follow->setup();
  EXPECT_EQ(follow->target.get(), first);
  runnerAt({9, 9, 0});
  follow->setup();
  EXPECT_EQ(follow->target.get(), first);

  // Once it is destroyed the steps do nothing until setup finds the next.
  engine->scene().destroy(first);
  step();
  const Vec3 stayed = cameraObject->position();
  step();
  EXPECT_EQ(cameraObject->position(), stayed);
  follow->setup();
  EXPECT_EQ(follow->target->position(), Vec3(9, 9, 0));
}

TEST_F(FollowCameraTest, SwitchedOffItDoesNothing) {
  cameraObject->setPosition({0, 0, -10});
  runnerAt({10, 0, 0});
  follow->smoothing = 15;
  follow->setup();
  step();
  EXPECT_EQ(cameraObject->position(), Vec3(0, 0, -10));
}

}  // namespace
}  // namespace tapway::test
