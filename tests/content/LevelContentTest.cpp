// The levels as built from their level data texts: the shape the runner's
// rules rely on (names, tags, layers, exact arrow angles, solid hazards, a
// wall past every corner, a pit after every jump pad), every level picking
// up exactly where the one before it ends, and the tiles where a new
// character is swapped in.
#include <gtest/gtest.h>

#include <algorithm>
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
    levels = test::buildAllLevels(*e);
    ASSERT_GT(levels.size(), 2u);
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
  int allJumps = 0;
  const std::map<std::string, float, std::less<>> arrowAngle = {
      {std::string(n::kTagUp), 0}, {std::string(n::kTagLeft), 90}, {std::string(n::kTagRight), 270}};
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
    // A saw past every corner, a pit after every pad, and no other hazard.
    EXPECT_EQ(hazards, arrows + jumps);
    allJumps += jumps;

    Object& diamonds = *root->findChild(n::kChildDiamond);
    EXPECT_GE(diamonds.children().size(), 3u);
    for (Object* d : diamonds.children()) {
      EXPECT_EQ(d->name(), n::kObjDiamond);
      EXPECT_EQ(d->layer(), layer("Diamond"));
      auto* col = d->getComponent<eng::Collider2D>();
      ASSERT_NE(col, nullptr);
      EXPECT_TRUE(col->isTrigger());
    }
  }
  EXPECT_GT(allJumps, 0);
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

// The far end of a level: its last tile along the up heading it ends on.
float lastTileY(const std::vector<Object*>& pieces) {
  float y = -1e30f;
  for (const Object* o : pieces) y = std::max(y, o->position().y);
  return y;
}

TEST_F(LevelContentTest, EachLevelStartsRightAfterTheOneBeforeAndIsBuiltOnTheWay) {
  for (std::size_t i = 0; i < levels.size(); ++i) {
    Object& level = *levels[i];
    SCOPED_TRACE(level.name());
    const bool last = i + 1 == levels.size();
    Object* finish = only(level, [](Object& o) { return o.name() == n::kObjFinish; });
    ASSERT_NE(finish, nullptr);
    const Vec3 f = finish->position();
    Object* trigger = only(level, [](Object& o) { return o.getComponent<LevelString>() != nullptr; });
    Object* stop = only(level, [](Object& o) { return o.tag() == n::kTagStop; });
    if (last) {
      // The last level builds nothing; the stop marker ends it, past its
      // finish.
      EXPECT_EQ(trigger, nullptr);
      ASSERT_NE(stop, nullptr);
      EXPECT_GT(stop->position().y, f.y);
      continue;
    }
    EXPECT_EQ(stop, nullptr);
    Object& next = *levels[i + 1];
    Object* start = only(next, [](Object& o) { return o.tag() == n::kTagLevelUp; });
    ASSERT_NE(start, nullptr);
    const Vec3 s = start->position();
    // On the tile after the level's last one (its finish, or the tiles past
    // it), in the finish's lane.
    EXPECT_FLOAT_EQ(s.x, f.x);
    EXPECT_FLOAT_EQ(s.y, lastTileY(pieces(level)) + 1);

    // The level string builds the next level a few tiles before the finish.
    ASSERT_NE(trigger, nullptr);
    auto* ls = trigger->getComponent<LevelString>();
    EXPECT_EQ(ls->levelName + std::to_string(ls->number), next.name());
    EXPECT_TRUE(trigger->getComponent<eng::Collider2D>()->isTrigger());
    const Vec3 t = trigger->position();
    EXPECT_LT(t.y, f.y);
    EXPECT_GT(t.y, f.y - 8);
  }
}

TEST_F(LevelContentTest, TheLevelsHoldEveryColourMarkerAndCrates) {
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

TEST_F(LevelContentTest, ANewCharacterIsSwappedInPastTheFinishOfEachOfTheFirstEightThresholdLevels) {
  // The highest levels reached at which characters 1 to 8 become available;
  // the swap needs the "UnLock" tile while that level is the highest
  // reached, so after its finish (the announcement comes first) and before
  // the next level's start block (which raises the highest level).
  const std::set<int> swapLevels = {2, 5, 10, 15, 17, 20, 23, 25};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    Object& level = *levels[i];
    const int number = static_cast<int>(i) + 1;
    SCOPED_TRACE(level.name());
    Object* unlock = only(level, [](Object& o) { return o.tag() == n::kTagUnLock; });
    if (!swapLevels.count(number)) {
      EXPECT_EQ(unlock, nullptr);
      continue;
    }
    ASSERT_NE(unlock, nullptr);
    ASSERT_LT(i + 1, levels.size());
    Object* finish = only(level, [](Object& o) { return o.name() == n::kObjFinish; });
    Object* start = only(*levels[i + 1], [](Object& o) { return o.tag() == n::kTagLevelUp; });
    ASSERT_TRUE(finish && start);
    auto* col = unlock->getComponent<eng::Collider2D>();
    ASSERT_NE(col, nullptr);
    EXPECT_TRUE(col->isTrigger());
    // The runner leaves it (its far edge plus the runner's half size) before
    // it touches the next start block's near edge.
    const eng::Bounds u = col->bounds(), s = start->getComponent<eng::Collider2D>()->bounds();
    EXPECT_GT(u.center.y, finish->position().y);
    EXPECT_LT(u.center.y + u.extents().y + 0.25f, s.center.y - s.extents().y - 0.25f);
    // Unseen by the ahead cast: a tap over it is a tap over the ground below.
    for (std::string_view l : {n::kLayerNumber, n::kLayerJump, n::kLayerGround})
      EXPECT_NE(unlock->layer(), layer(l)) << l;
  }
}

}  // namespace
}  // namespace tapway
