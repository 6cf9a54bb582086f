// Transforms: world and local values through parents, Euler angles in
// [0, 360) that read back exactly as placed, and movement along own axes.
#include <gtest/gtest.h>

#include "engine/Engine.h"
#include "support/TestEngine.h"

namespace {

using eng::Quat;
using eng::Vec3;

void expectNear(Vec3 a, Vec3 b, float eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

class TransformTest : public ::testing::Test {
 protected:
  std::unique_ptr<eng::Engine> engine = tapway::test::makeEngine();
  eng::Scene& scene() { return engine->scene(); }
};

TEST_F(TransformTest, WorldValuesThroughARotatedScaledParent) {
  eng::Object* p = scene().createObject("p");
  eng::Object* c = scene().createObject("c", p);
  p->setLocalPosition({10, 0, 0});
  p->setLocalEulerAngles({0, 0, 90});
  p->setLocalScale({2, 2, 1});
  c->setLocalPosition({1, 0, 0});
  expectNear(c->position(), {10, 2, 0});
  EXPECT_NEAR(c->eulerAngles().z, 90, 1e-4);
  c->setPosition({10, 4, 0});
  expectNear(c->localPosition(), {2, 0, 0});
  expectNear(p->inverseTransformPoint({10, 4, 0}), {2, 0, 0});
  // Re-parenting keeps the world position.
  c->setParent(nullptr);
  expectNear(c->position(), {10, 4, 0});
}

TEST_F(TransformTest, EulerAnglesAreInRangeAndExactWhenPlacedAsAngles) {
  eng::Object* o = scene().createObject("arrow");
  struct Case {
    float set, read;
  };
  for (Case k : {Case{90, 90}, Case{270, 270}, Case{-90, 270}, Case{360, 0}, Case{450, 90}, Case{89.999f, 89.999f}}) {
    o->setLocalEulerAngles({0, 0, k.set});
    EXPECT_EQ(o->eulerAngles().z, k.read) << k.set;
  }
  // From a quaternion the angle is computed, and always in [0, 360).
  o->setRotation(Quat::fromAngleZ(-30));
  EXPECT_NEAR(o->eulerAngles().z, 330, 1e-3);
  EXPECT_LT(o->eulerAngles().z, 360.0f);
  // An unnormalised quaternion (identity plus a small z) turns the object by
  // the angle it stands for.
  o->setRotation(Quat{0, 0, 0.02f, 1});
  EXPECT_NEAR(o->eulerAngles().z, 2 * std::atan2(0.02f, 1.0f) * eng::kRadToDeg, 1e-4);
}

TEST_F(TransformTest, TranslateMovesAlongTheObjectsOwnAxes) {
  eng::Object* o = scene().createObject("runner");
  o->setLocalEulerAngles({0, 0, 90});  // heading left: own x points up
  o->translate({0.5f, 0, 0});
  expectNear(o->position(), {0, 0.5f, 0});
}

TEST_F(TransformTest, FindByNameTagAndPathSeeOnlyActiveObjects) {
  eng::Object* root = scene().createObject("Level1");
  eng::Object* d = scene().createObject("Diamond", root);
  scene().createObject("Gem", d)->setTag("Pick");
  EXPECT_EQ(scene().find("Level1/Diamond"), d);
  EXPECT_EQ(scene().findWithTag("Pick")->name(), "Gem");
  EXPECT_EQ(scene().findWithTag("pick"), nullptr);  // exact, case-sensitive
  root->setActive(false);
  EXPECT_EQ(scene().find("Diamond"), nullptr);
  EXPECT_EQ(scene().findWithTag("Pick"), nullptr);
  EXPECT_EQ(scene().findPathAny("/Level1/Diamond"), d);
  EXPECT_EQ(root->findChild("Diamond")->childCount(), 1u);
}

}  // namespace
