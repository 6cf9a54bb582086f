// What the game asks the physics without stepping it: line casts (nearest
// hit, every hit, layers, start inside, stored hits) and collider bounds right after
// creation; and the component fields as the data files set them.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "engine/DataLoader.h"
#include "engine/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "support/TestEngine.h"

namespace {

using eng::BoxCollider2D;
using eng::CircleCollider2D;
using eng::Object;
using eng::RaycastHit;
using eng::Vec2;
using eng::Vec3;

// Builds small scenes of colliders in a fresh engine for each test and compares the answers of
// line casts and bounds with positions worked out by hand. Most tests place boxes through one
// helper, cast a segment through the physics world and identify the hit by its object's name.
// Queries are made straight after objects are created or moved, with no frame in between; a frame
// is run only to check a destroyed object and a moving body. The last test builds its object from
// JSON and reads the fields back from the components.
class PhysicsQueries : public ::testing::Test {
 protected:
  void SetUp() override { engine = tapway::test::makeEngine(); }

  // The size is the full width and height about the position, so a default box at x = 3 spans 2.5
  // to 3.5. The casts below take their expected points from these edges.
  Object* box(const std::string& name, Vec3 pos, Vec2 size = {1, 1}, bool trigger = false,
              const std::string& layer = "Default") {
    Object* o = engine->scene().createObject(name);
    o->setPosition(pos);
    o->setLayer(engine->layers().find(layer));
    auto* c = engine->scene().addComponent<BoxCollider2D>(*o);
    c->setSize(size);
    c->setTrigger(trigger);
    return o;
  }
  // An empty result becomes "nothing", so hits and misses compare as plain strings. A hit whose
  // object has been destroyed must not be passed here, because object() is then null and is
  // dereferenced.
  std::string nameOf(const std::optional<RaycastHit>& hit) {
    return hit ? hit->object()->name() : std::string("nothing");
  }
  // Turns a layer's index into a mask with that single bit set; index 3 would give 8. Masks
  // combine by or-ing their bits.
  eng::LayerMask only(const std::string& layer) { return {1u << engine->layers().find(layer)}; }

  std::unique_ptr<eng::Engine> engine;
};

TEST_F(PhysicsQueries, LineCastReportsTheNearestHitWithItsGeometry) {
  box("near", {3, 0, 0});
  box("far", {6, 0, 0}, {1, 1}, /*trigger=*/true);
  // The object stays where it was created and the offset alone lifts the circle to y = 4. The
  // radius is left at its default, and the expected hit at y = 3.5 holds only if that is 0.5.
  engine->scene().addComponent<CircleCollider2D>(*engine->scene().createObject("ball"))->setOffset({0, 4});
  Object* turned = box("turned", {0, -4, 0}, {2, 0.5f});
  // The quarter turn stands the 2 by 0.5 box upright, so it covers y from -5 to -3 and is met at
  // -3 from above.
  turned->setEulerAngles({0, 0, 90});
  Object* scaled = box("scaled", {-4, 0, 0});
  scaled->setLocalScale({2, 2, 1});

  // For rows that expect "nothing", the point, normal and fraction are not looked at.
  struct Case {
    Vec2 from, to;
    const char* hit;
    Vec2 point, normal;
    float fraction;
  };
  // The slanted row shows the arithmetic: from (2, -2) to (4, 2) the bottom edge at y = -0.5 is
  // reached after 1.5 of 4 units, a fraction of 0.375, where x is 2 + 0.375 * 2 = 2.75. At x = 2.5
  // the segment is still at y = -1, below the box, so it enters through the bottom and not the
  // left side.
  const Case cases[] = {
      {{0, 0}, {10, 0}, "near", {2.5f, 0}, {-1, 0}, 0.25f},
      {{10, 0}, {0, 0}, "far", {6.5f, 0}, {1, 0}, 0.35f},  // triggers count
      {{0, 0}, {0, 10}, "ball", {0, 3.5f}, {0, -1}, 0.35f},
      {{0, 0}, {0, -10}, "turned", {0, -3}, {0, 1}, 0.3f},  // 2 long, standing up
      {{0, 0}, {-10, 0}, "scaled", {-3, 0}, {1, 0}, 0.3f},  // 1 wide at scale 2
      {{2, -2}, {4, 2}, "near", {2.75f, -0.5f}, {0, -1}, 0.375f},
      // A segment that starts inside a collider meets it at once: at the
      // start, facing back along the segment.
      {{3, 0}, {10, 0}, "near", {3, 0}, {-1, 0}, 0},
      {{0, 4}, {0, 10}, "ball", {0, 4}, {0, -1}, 0},
      {{2.5f, 0.2f}, {2.5f, 5}, "near", {2.5f, 0.2f}, {0, -1}, 0},  // on its edge counts as inside
      {{2.4f, 0}, {2, 0}, "nothing", {}, {}, 0},                    // leaving it from outside
      {{0, 0}, {2, 0}, "nothing", {}, {}, 0},                       // stops short
      {{1, 1}, {1, 1}, "nothing", {}, {}, 0},                       // a point
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.hit) + " from (" + std::to_string(c.from.x) + ", " + std::to_string(c.from.y) + ")");
    auto hit = engine->physics().lineCast(c.from, c.to);
    // Must be an ASSERT: past this point an empty hit means the row expected a miss, and a hit is
    // the right object.
    ASSERT_EQ(nameOf(hit), c.hit);
    if (!hit) continue;
    EXPECT_NEAR(hit->point.x, c.point.x, 1e-4f);
    EXPECT_NEAR(hit->point.y, c.point.y, 1e-4f);
    EXPECT_NEAR(hit->normal.x, c.normal.x, 1e-4f);
    EXPECT_NEAR(hit->normal.y, c.normal.y, 1e-4f);
    EXPECT_NEAR(hit->fraction, c.fraction, 1e-5f);
    // Distance is in world units while fraction is relative to the segment, so the two agree only
    // through the segment's length.
    EXPECT_NEAR(hit->distance, c.fraction * (c.to - c.from).length(), 1e-4f);
  }
}

// Every collider along the segment, nearest first: those the segment starts
// inside at 0 (older first when several are), then the rest as met; the
// nearest is what lineCast reports.
TEST_F(PhysicsQueries, LineCastAllListsEveryColliderMetNearestFirst) {
  // The cast runs up x = 0 from y = 0.2 to 3. This box covers y from -0.5 to 0.5 and the pad -0.1
  // to 0.9, so both hold the start; creation order decides which is listed first.
  box("ground", {0, 0, 0});  // the segment starts inside these two
  box("pad", {0, 0.4f, 0}, {1.6f, 1});
  box("next", {0, 1, 0});
  box("ahead", {0, 2, 0}, {1.6f, 0.2f}, /*trigger=*/true);
  // Starts at y = 4.5, past the segment's end. The box after it starts at x = 0.7 and is missed
  // sideways, and the last one lies on the path but on a layer the default mask leaves out.
  box("beyond", {0, 5, 0});
  box("beside", {1.2f, 1, 0});
  box("skipped", {0, 1.5f, 0}, {1, 0.2f}, false, "Ignore Raycast");

  const auto hits = engine->physics().lineCastAll({0, 0.2f}, {0, 3});
  std::string order;
  for (const RaycastHit& h : hits) order += (order.empty() ? "" : " ") + h.object()->name();
  EXPECT_EQ(order, "ground pad next ahead");
  ASSERT_EQ(hits.size(), 4u);
  // The segment is 2.8 long. "next" begins at y = 0.5, 0.3 from the start, and "ahead" at y = 1.9,
  // 1.7 from the start.
  const float fractions[] = {0, 0, 0.3f / 2.8f, 1.7f / 2.8f};
  for (std::size_t i = 0; i < hits.size(); ++i) {
    SCOPED_TRACE(hits[i].object()->name());
    EXPECT_NEAR(hits[i].fraction, fractions[i], 1e-5f);
    EXPECT_NEAR(hits[i].distance, fractions[i] * 2.8f, 1e-4f);
    // One value fits all four: a start inside gives the direction back along the segment, and the
    // other two are met on their bottom faces.
    EXPECT_NEAR(hits[i].normal.y, -1, 1e-5f);
  }
  EXPECT_EQ(hits[0].point, (Vec2{0, 0.2f}));
  EXPECT_NEAR(hits[2].point.y, 0.5f, 1e-5f);
  EXPECT_EQ(nameOf(engine->physics().lineCast({0, 0.2f}, {0, 3})), "ground");
  // A mask passed in replaces the default one, so this finds the single box that the cast above
  // left out.
  EXPECT_EQ(engine->physics().lineCastAll({0, 0.2f}, {0, 3}, only("Ignore Raycast")).size(), 1u);
  EXPECT_TRUE(engine->physics().lineCastAll({5, 5}, {5, 5}).empty());  // a point crosses nothing
}

TEST_F(PhysicsQueries, LineCastSeesOnlyTheLayersAsked) {
  box("skipped", {1.5f, 0, 0}, {1, 1}, false, "Ignore Raycast");
  box("ground", {3, 0, 0}, {1, 1}, false, "Ground");
  box("diamond", {5, 0, 0}, {1, 1}, true, "Diamond");
  struct Case {
    const char* name;
    std::optional<eng::LayerMask> mask;
    const char* hit;
  };
  const Case cases[] = {
      {"default mask", std::nullopt, "ground"},
      {"diamonds only", only("Diamond"), "diamond"},
      {"ignore raycast asked for", only("Ignore Raycast"), "skipped"},
      {"ground or diamond", eng::LayerMask{only("Ground").bits | only("Diamond").bits}, "ground"},
      {"no layer", eng::LayerMask{0}, "nothing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Without a mask the call leaves the argument out, so that row tests the engine's own default
    // and not a copy of it.
    auto hit =
        c.mask ? engine->physics().lineCast({0, 0}, {10, 0}, *c.mask) : engine->physics().lineCast({0, 0}, {10, 0});
    EXPECT_EQ(nameOf(hit), c.hit);
  }
}

TEST_F(PhysicsQueries, InactiveAndDestroyedCollidersAreNotHitAndStoredHitsGoEmpty) {
  Object* near = box("near", {3, 0, 0});
  box("far", {6, 0, 0});
  near->setActive(false);
  EXPECT_EQ(nameOf(engine->physics().lineCast({0, 0}, {10, 0})), "far");
  near->setActive(true);
  auto stored = engine->physics().lineCast({0, 0}, {10, 0});
  ASSERT_EQ(nameOf(stored), "near");
  // Moved by a transform write: the next cast sees it where it now is.
  near->setPosition({4, 0, 0});
  // No frame has run since the move. The box now spans 3.5 to 4.5, so an answer of 2.5 would mean
  // the cast used the old position.
  EXPECT_NEAR(engine->physics().lineCast({0, 0}, {10, 0})->point.x, 3.5f, 1e-4f);
  engine->scene().destroy(near);
  engine->frame(0.02);
  // The optional itself still holds a hit; it is the collider reference inside that must read as
  // empty once the object is gone. This is checked after a frame has run, so the test says nothing
  // about the time between destroy and that frame.
  EXPECT_FALSE(stored->collider);
  EXPECT_EQ(stored->object(), nullptr);
  EXPECT_EQ(nameOf(engine->physics().lineCast({0, 0}, {10, 0})), "far");
}

TEST_F(PhysicsQueries, BoundsAreRightAsSoonAsTheObjectExists) {
  struct Case {
    const char* name;
    bool circle;
    // A circle row uses only x of the first pair, as its radius.
    Vec2 sizeOrRadius, offset;
    Vec3 scale;
    float angle;
    Vec3 center, size;
  };
  // Scale applies to offset and size, then rotation turns both. In the first row the offset 0.5 *
  // 2 moves the centre to x = 11 and the size is 2 * 2 by 1 * 3. A quarter turn sends that offset
  // up to y = 6 and swaps the sides. The circle takes the larger scale, 3, for a diameter of 2 *
  // 0.5 * 3 = 3, and its offset moves the centre to y = 8.
  const Case cases[] = {
      {"scaled box with offset", false, {2, 1}, {0.5f, 0}, {2, 3, 1}, 0, {11, 5, 2}, {4, 3, 0}},
      {"same, quarter turn", false, {2, 1}, {0.5f, 0}, {2, 3, 1}, 90, {10, 6, 2}, {3, 4, 0}},
      {"eighth turn", false, {1, 1}, {0, 0}, {1, 1, 1}, 45, {10, 5, 2}, {std::sqrt(2.0f), std::sqrt(2.0f), 0}},
      {"circle, larger scale wins", true, {0.5f, 0}, {0, 1}, {1, 3, 1}, 0, {10, 8, 2}, {3, 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Object* o = engine->scene().createObject(c.name);
    o->setPosition({10, 5, 2});
    o->setLocalScale(c.scale);
    o->setEulerAngles({0, 0, c.angle});
    eng::Collider2D* col;
    if (c.circle) {
      auto* cc = engine->scene().addComponent<CircleCollider2D>(*o);
      cc->setRadius(c.sizeOrRadius.x);
      col = cc;
    } else {
      auto* bc = engine->scene().addComponent<BoxCollider2D>(*o);
      bc->setSize(c.sizeOrRadius);
      col = bc;
    }
    col->setOffset(c.offset);
    const eng::Bounds b = col->bounds();
    EXPECT_NEAR(b.center.x, c.center.x, 1e-5f);
    EXPECT_NEAR(b.center.y, c.center.y, 1e-5f);
    EXPECT_EQ(b.center.z, c.center.z);
    EXPECT_NEAR(b.size.x, c.size.x, 1e-5f);
    EXPECT_NEAR(b.size.y, c.size.y, 1e-5f);
    EXPECT_EQ(b.size.z, 0);
  }
  // A child takes its parents' scale; min and max follow.
  Object* parent = engine->scene().createObject("parent");
  parent->setLocalScale({2, 2, 1});
  parent->setPosition({1, 1, 0});
  Object* child = engine->scene().createObject("child", parent);
  child->setLocalPosition({1, 0, 0});
  // The child's local x of 1 is doubled and added to the parent's position, giving a centre of (3,
  // 1). The unit box grows to 2 by 2, hence corners at (2, 0) and (4, 2).
  const eng::Bounds b = engine->scene().addComponent<BoxCollider2D>(*child)->bounds();
  EXPECT_EQ(b.min(), (Vec3{2, 0, 0}));
  EXPECT_EQ(b.max(), (Vec3{4, 2, 0}));
}

TEST_F(PhysicsQueries, DataFilesSetEveryField) {
  auto def = eng::DataLoader(*engine).parseTemplate(R"({
    "name": "Runner",
    "components": [
      {"type": "Rigidbody2D", "isKinematic": true, "velocity": [5, 0]},
      {"type": "BoxCollider2D", "size": [2, 1], "offset": [0, 0.5], "isTrigger": true},
      {"type": "CircleCollider2D", "radius": 0.25, "offset": [1, 0]}
    ]})",
                                                    "Prefabs/Runner");
  Object* o = engine->scene().instantiate(*def, Vec3{1, 2, 0});
  auto* rb = o->getComponent<eng::Rigidbody2D>();
  auto* bc = o->getComponent<BoxCollider2D>();
  auto* cc = o->getComponent<CircleCollider2D>();
  ASSERT_TRUE(rb && bc && cc);
  EXPECT_TRUE(rb->isKinematic());
  EXPECT_EQ(rb->velocity(), (Vec2{5, 0}));
  EXPECT_TRUE(bc->isTrigger());
  // The circle's data does not mention isTrigger, so this checks that the default is false and
  // that the box's setting did not spread to it.
  EXPECT_FALSE(cc->isTrigger());
  EXPECT_EQ(bc->attachedRigidbody(), rb);
  EXPECT_EQ(cc->attachedRigidbody(), rb);
  EXPECT_EQ(bc->bounds().center, (Vec3{1, 2.5f, 0}));
  EXPECT_EQ(cc->bounds().size, (Vec3{0.5f, 0.5f, 0}));
  engine->frame(0.02);  // one step at 5 units/s
  // The body is kinematic yet still carried by its velocity: 5 * 0.02 adds 0.1 to x = 1. The box's
  // bounds must follow the object.
  EXPECT_NEAR(o->position().x, 1.1f, 1e-5f);
  EXPECT_NEAR(bc->bounds().center.x, 1.1f, 1e-5f);

  try {
    eng::DataLoader(*engine).parseTemplate(R"({"components": [{"type": "BoxCollider2D", "size": [1]}]})",
                                           "Prefabs/Bad");
    ADD_FAILURE() << "a one-number size was accepted";
  } catch (const eng::DataError& e) {
    // The message has to name the file, the component with its field, and the expected form, so
    // that a mistake in a data file can be found from the text alone.
    EXPECT_NE(std::string(e.what()).find("Prefabs/Bad"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("BoxCollider2D.size"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("expected [x, y]"), std::string::npos) << e.what();
  }
}

}  // namespace
