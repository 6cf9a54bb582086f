// The levels as built from their level data texts: the shape the runner's
// rules rely on (names, tags, layers, exact arrow angles, solid hazards, a
// wall past every corner, a pit after every jump pad), and level 2 picking
// up exactly where level 1 ends.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "content/ContentWorld.h"
#include "core/SceneContract.h"
#include "engine/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "levels/LevelLoader.h"
#include "levels/LevelString.h"

namespace tapway {
namespace {

namespace n = names;
using eng::Object;
using eng::Vec3;

struct Cell {
  int x, y;
  bool operator<(const Cell& o) const { return x != o.x ? x < o.x : y < o.y; }
};

Cell cellOf(const Object& o) {
  const Vec3 p = o.position();
  return {static_cast<int>(std::lround(p.x)), static_cast<int>(std::lround(p.y))};
}

// The heading a block faces, from its z angle (blocks are turned to their
// corridor's heading).
Cell headingOf(const Object& o) {
  const float z = o.eulerAngles().z;
  if (z == 90) return {-1, 0};
  if (z == 270) return {1, 0};
  return {0, 1};
}

class LevelContentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e = test::makeContentEngine();
    e->newEmptyScene();
    Object* o = e->scene().createObject("LevelLoader");
    LevelLoader* loader = e->scene().addComponent<LevelLoader>(*o);
    for (int level : {1, 2}) {
      const std::string name = n::levelString(level);
      loader->InitiateLevel(name);
      Object* root = e->scene().find(name);
      ASSERT_NE(root, nullptr) << name;
      levels.push_back(root);
    }
    layer = [this](std::string_view name) { return e->layers().find(name); };
  }

  Object& path(Object& root) { return *root.findChild("Path"); }
  std::vector<Object*> pieces(Object& root) { return path(root).children(); }
  // Everything on the grid of a level: cell to the objects there.
  std::map<Cell, std::vector<Object*>> grid(Object& root) {
    std::map<Cell, std::vector<Object*>> g;
    for (Object* o : pieces(root)) g[cellOf(*o)].push_back(o);
    return g;
  }
  static bool has(const std::vector<Object*>& at, std::string_view name) {
    for (Object* o : at)
      if (o->name() == name) return true;
    return false;
  }
  Object* only(Object& root, const std::function<bool(Object&)>& pick) {
    Object* found = nullptr;
    for (Object* o : pieces(root))
      if (pick(*o)) {
        EXPECT_EQ(found, nullptr) << "more than one " << o->path();
        found = o;
      }
    return found;
  }

  std::unique_ptr<eng::Engine> e;
  std::vector<Object*> levels;
  std::function<int(std::string_view)> layer;
};

TEST_F(LevelContentTest, BlocksCarryTheNamesTagsLayersAndAnglesTheRunnerReads) {
  const std::map<std::string, float, std::less<>> arrowAngle = {{std::string(n::kTagUp), 0}, {std::string(n::kTagLeft), 90}, {std::string(n::kTagRight), 270}};
  for (Object* root : levels) {
    SCOPED_TRACE(root->name());
    EXPECT_EQ(root->tag(), n::kTagLevel);
    ASSERT_NE(root->findChild("Path"), nullptr);
    ASSERT_NE(root->findChild(n::kChildDiamond), nullptr);
    // Start and finish sit two levels below the root: the code climbs two
    // parents from them to find the level.
    Object* start = only(*root, [](Object& o) { return o.tag() == n::kTagLevelUp; });
    Object* finish = only(*root, [](Object& o) { return o.name() == n::kObjFinish; });
    ASSERT_TRUE(start && finish);
    EXPECT_EQ(start->parent()->parent(), root);
    EXPECT_EQ(finish->parent()->parent(), root);
    EXPECT_EQ(finish->eulerAngles().z, 0);

    int arrows = 0, hazards = 0, jumps = 0;
    for (Object* o : pieces(*root)) {
      auto* col = o->getComponent<eng::Collider2D>();
      ASSERT_NE(col, nullptr) << o->path();
      if (o->layer() == layer(n::kLayerNumber)) {
        ++arrows;
        ASSERT_TRUE(arrowAngle.count(o->tag())) << o->path() << " tag " << o->tag();
        // Compared exactly, as the runner and the rotation camera do.
        EXPECT_EQ(o->eulerAngles().z, arrowAngle.at(o->tag())) << o->path();
        EXPECT_TRUE(col->isTrigger());
      } else if (o->name() == n::kObjDead) {
        ++hazards;
        EXPECT_EQ(o->layer(), layer("Hazard"));
        EXPECT_FALSE(col->isTrigger()) << o->path() << ": a jumping runner must pass over it";
      } else if (o->layer() == layer(n::kLayerJump)) {
        ++jumps;
        EXPECT_EQ(o->tag(), n::kTagJump);
        EXPECT_TRUE(col->isTrigger());
      } else {
        EXPECT_TRUE(col->isTrigger()) << o->path();
      }
    }
    EXPECT_GT(arrows, 3);
    EXPECT_GT(jumps, 0);
    EXPECT_GT(hazards, arrows);

    Object& diamonds = *root->findChild(n::kChildDiamond);
    EXPECT_GE(diamonds.children().size(), 10u);
    for (Object* d : diamonds.children()) {
      EXPECT_EQ(d->name(), n::kObjDiamond);
      EXPECT_EQ(d->layer(), layer("Diamond"));
      auto* col = d->getComponent<eng::Collider2D>();
      ASSERT_NE(col, nullptr);
      EXPECT_TRUE(col->isTrigger());
    }
  }
}

TEST_F(LevelContentTest, EveryCornerHasAWallPastItAndEveryJumpPadAPitAfterIt) {
  for (Object* root : levels) {
    SCOPED_TRACE(root->name());
    auto g = grid(*root);
    for (Object* o : pieces(*root)) {
      const Cell c = cellOf(*o);
      if (o->layer() == layer(n::kLayerNumber)) {
        // Where a runner that missed the turn runs on: straight past the
        // corner, opposite the way it came in.
        std::vector<Cell> past;
        if (o->tag() == n::kTagUp) {
          past = {{c.x - 1, c.y}, {c.x + 1, c.y}};
        } else {
          past = {{c.x, c.y + 1}};
        }
        int walls = 0;
        for (Cell p : past) walls += has(g[p], n::kObjDead);
        EXPECT_EQ(walls, 1) << o->path() << " at " << c.x << "," << c.y;
      } else if (o->layer() == layer(n::kLayerJump)) {
        const Cell h = headingOf(*o);
        EXPECT_TRUE(has(g[{c.x + h.x, c.y + h.y}], n::kObjDead)) << o->path() << " at " << c.x << "," << c.y;
      }
    }
  }
}

TEST_F(LevelContentTest, LevelTwoStartsRightAfterLevelOnesFinishAndIsBuiltOnTheWay) {
  Object& one = *levels[0];
  Object& two = *levels[1];
  Object* finish = only(one, [](Object& o) { return o.name() == n::kObjFinish; });
  Object* start = only(two, [](Object& o) { return o.tag() == n::kTagLevelUp; });
  ASSERT_TRUE(finish && start);
  const Vec3 f = finish->position(), s = start->position();
  EXPECT_FLOAT_EQ(s.x, f.x);
  EXPECT_FLOAT_EQ(s.y, f.y + 1);

  // Level 1's level string builds level 2 a few tiles before its finish.
  Object* trigger = only(one, [](Object& o) { return o.getComponent<LevelString>() != nullptr; });
  ASSERT_NE(trigger, nullptr);
  auto* ls = trigger->getComponent<LevelString>();
  EXPECT_EQ(ls->levelName + std::to_string(ls->number), n::levelString(2));
  EXPECT_TRUE(trigger->getComponent<eng::Collider2D>()->isTrigger());
  const Vec3 t = trigger->position();
  EXPECT_LT(t.y, f.y);
  EXPECT_GT(t.y, f.y - 8);

  // The stop marker ends level 2, past its finish.
  Object* stop = only(two, [](Object& o) { return o.tag() == n::kTagStop; });
  Object* finish2 = only(two, [](Object& o) { return o.name() == n::kObjFinish; });
  ASSERT_TRUE(stop && finish2);
  EXPECT_GT(stop->position().y, finish2->position().y);
  EXPECT_EQ(only(one, [](Object& o) { return o.tag() == n::kTagStop; }), nullptr);
}

TEST_F(LevelContentTest, TheTwoLevelsHoldEveryColourMarkerAndACrate) {
  std::set<std::string> tags;
  int crates = 0;
  for (Object* root : levels)
    for (Object* o : pieces(*root)) {
      if (o->layer() == layer("Marker")) tags.insert(o->tag());
      crates += o->tag() == n::kTagHard;
    }
  for (std::string_view m : {n::kTagGreen, n::kTagOrange, n::kTagPink, n::kTagViolet, n::kTagBlueBlur, n::kTagCamSam,
                             n::kTagBlue, n::kTagPinkBlur})
    EXPECT_TRUE(tags.count(std::string(m))) << m;
  EXPECT_GE(crates, 1);
}

}  // namespace
}  // namespace tapway
