#pragma once
// 2D physics on Box2D: bodies, colliders, trigger contacts and line casts.
//
// The game needs overlaps and line casts, never collision response. So every
// Box2D fixture is a sensor (Box2D never pushes anything apart), the trigger
// flag is kept here, and each step the touching pairs are re-judged:
//
//   a pair of colliders is "in contact" while they overlap, at least one of
//   them is a trigger and at least one belongs to a moving body (an object
//   with a Rigidbody2D, kinematic or not).
//
// Every component on both objects receives onTriggerEnter(other) when a pair
// starts to qualify and onTriggerExit(other) when it stops: because they
// parted, a trigger flag changed, one side was deactivated (the active side
// hears of it at the next step) or destroyed (the survivor hears of it at
// once, during the destroyed collider's onDestroy). Two solid colliders, or
// two colliders without a body, never raise anything.
//
// Events are collected after Box2D has finished its step, then delivered in
// a fixed order: first the pairs that began (in the order their colliders
// were created), then those that ended (oldest first); within a pair the
// older collider's object hears first. Handlers may destroy, deactivate or
// create objects and change trigger flags; a receiver that is no longer
// active hears nothing more.
//
// Box2D's polygon skin applies: two boxes closer than 0.02 units count as
// overlapping, so blocks laid edge to edge touch their neighbours.
#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/TypeRegistry.h"

class b2World;
class b2Body;
class b2Fixture;
class b2Shape;

namespace eng {

class Engine;
class Collider2D;
class Rigidbody2D;

// An axis-aligned box in world space; z is the object's depth, size.z is 0.
struct Bounds {
  Vec3 center;
  Vec3 size;
  Vec3 extents() const { return size * 0.5f; }
  Vec3 min() const { return center - extents(); }
  Vec3 max() const { return center + extents(); }
};

// What a line cast hit. The collider is a weak reference: a hit kept in a
// field and read a frame later is safe even if its object was destroyed.
struct RaycastHit {
  Ref<Collider2D> collider;
  Vec2 point;
  Vec2 normal;
  float distance = 0;  // world units from the start of the segment
  float fraction = 0;  // 0 at the start, 1 at the end
  // The collider's object, or nullptr once it is gone.
  Object* object() const;
};

class PhysicsWorld {
 public:
  explicit PhysicsWorld(Engine& engine);
  ~PhysicsWorld();
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  // One physics step of `dt` seconds: moved transforms are pushed to their
  // bodies, Box2D advances, moving bodies write their transforms back, then
  // trigger begin/end events are delivered.
  void step(float dt);

  // The first collider met by the segment whose object's layer is in
  // `mask` (default: every layer but "Ignore Raycast"). Triggers and solids
  // both count; inactive colliders do not. A segment that starts inside a
  // collider (or on its edge) meets it at once: fraction and distance 0,
  // the point is `from` and the normal faces back along the segment.
  // Equally near colliders go to the older one. Transforms written since
  // the last step are taken into account.
  std::optional<RaycastHit> lineCast(Vec2 from, Vec2 to);
  std::optional<RaycastHit> lineCast(Vec2 from, Vec2 to, LayerMask mask);
  // Every collider the segment meets, by the same rules, nearest first.
  std::vector<RaycastHit> lineCastAll(Vec2 from, Vec2 to);
  std::vector<RaycastHit> lineCastAll(Vec2 from, Vec2 to, LayerMask mask);

 private:
  friend class Collider2D;
  friend class Rigidbody2D;

  struct PairKey {
    std::uint64_t lo = 0, hi = 0;  // collider serials, lo < hi
    bool operator==(const PairKey&) const = default;
  };
  struct PairKeyHash {
    std::size_t operator()(const PairKey& k) const {
      return static_cast<std::size_t>(k.lo * 0x9E3779B97F4A7C15ull ^ (k.hi + 0x632BE59BD9B4E019ull));
    }
  };
  struct Pair {
    Ref<Collider2D> lo, hi;
    std::uint64_t seq = 0;    // order in which pairs began
    std::uint64_t stamp = 0;  // last step in which the pair still qualified
  };
  struct Event {
    bool begin;
    Ref<Collider2D> a, b;
  };
  // Static colliders share a few Box2D bodies ("shards"). Box2D walks its
  // whole body list a few times per step, so a body per block would make the
  // step grow with the level; but removing a fixture walks its body's
  // fixture list, so a single body for all would make removals slow. A new
  // shard holds 1/16 of the static fixtures placed so far (at least 128):
  // the number of shards grows with the logarithm of the level size and no
  // shard holds more than a small share of it.
  static constexpr int kMinShardCapacity = 128;
  static constexpr int kShardShare = 16;
  struct Shard {
    b2Body* body = nullptr;
    int used = 0;
    int capacity = 0;
  };

  struct AllHits;
  // Brings Box2D up to date with the scene: bodies of moved objects follow
  // their transforms, and colliders created or changed since get their
  // fixtures. Done before each step and each cast, so that building a level
  // (add a collider, then set its size, then place it) makes one fixture per
  // block rather than three; removing a fixture Box2D has not yet stepped
  // scans all such fixtures, which would make building a level quadratic.
  void flush();
  void pushMovedTransforms();
  void writeBackBodies();
  std::vector<Event> collectEvents();
  void dispatch(const std::vector<Event>& events);
  void deliver(const Ref<Collider2D>& receiver, const Ref<Collider2D>& other, bool begin);
  // A collider is going away: its pairs end now and survivors are told.
  void colliderDestroyed(Collider2D& collider);

  int takeShardSlot();
  void releaseShardSlot(int shard);
  b2Body* shardBody(int shard) const { return shards_[static_cast<std::size_t>(shard)].body; }
  void addBody(Rigidbody2D& body);
  void removeBody(Rigidbody2D& body);

  Engine& engine_;
  std::unique_ptr<b2World> world_;
  std::vector<Shard> shards_;
  std::vector<int> openShards_;  // shards with room
  int staticFixtures_ = 0;
  std::vector<Rigidbody2D*> bodies_;
  std::vector<Ref<Collider2D>> dirty_;  // colliders whose fixture is to be (re)built
  std::unordered_map<PairKey, Pair, PairKeyHash> pairs_;
  std::uint64_t nextSerial_ = 1;
  std::uint64_t nextSeq_ = 1;
  std::uint64_t stepCount_ = 0;
};

// Two numbers [x, y] in data files (sizes, offsets, velocities).
struct Vec2Data {
  Vec2 value;
};
template <>
struct FieldTraits<Vec2Data> {
  static Vec2Data parse(const Json& j, ParseContext& ctx) {
    if (!j.is_array() || j.size() != 2) ctx.fail("expected [x, y]");
    return {{FieldTraits<float>::parse(j[0], ctx), FieldTraits<float>::parse(j[1], ctx)}};
  }
  static std::string print(Vec2Data v) { return "(" + printFloat(v.value.x) + ", " + printFloat(v.value.y) + ")"; }
};

// A moving body. There is no gravity and no collision response in this game:
// the body moves by its velocity each step (kinematic or not) and its
// object's position follows. The rotation stays as the object's transform
// sets it.
class Rigidbody2D : public Component {
 public:
  static void describe(TypeBuilder<Rigidbody2D>& b);

  // Units per second.
  Vec2 velocity() const;
  void setVelocity(Vec2 v);
  bool isKinematic() const { return isKinematic_; }
  void setKinematic(bool kinematic) { isKinematic_ = kinematic; }

  void awake() override;
  void onDestroy() override;
  void onActiveChanged(bool active) override;

 private:
  friend class PhysicsWorld;
  friend class Collider2D;
  Vec2Data velocityData() const { return {velocity()}; }
  void setVelocityData(Vec2Data v) { setVelocity(v.value); }
  b2Body* ensureBody();
  void pushTransform();
  void writeBack();
  void releaseBody();

  bool isKinematic_ = false;
  Vec2 velocity_;
  PhysicsWorld* world_ = nullptr;
  b2Body* body_ = nullptr;
  Vec2 lastPosition_;  // as last pushed or written back
  float lastAngle_ = 0;
  bool gone_ = false;
  bool warnedSpeed_ = false;
};

// The shape side of the physics: a box or circle on its object. A collider
// belongs to the Rigidbody2D on its own object if there is one; otherwise it
// is static. Size and offset scale with the object's lossy scale; the shape
// turns with the object's world rotation about z.
class Collider2D : public Component {
 public:
  static void describe(TypeBuilder<Collider2D>& b);

  bool isTrigger() const { return isTrigger_; }
  // Cheap: the runner flips this every frame. Contacts are re-judged at the
  // next step.
  void setTrigger(bool trigger) { isTrigger_ = trigger; }
  Vec2 offset() const { return offset_; }
  void setOffset(Vec2 offset);
  // World-space box around the shape, from the object's current transform
  // (valid from creation on, no step needed).
  Bounds bounds() const;
  // nullptr for a static collider.
  Rigidbody2D* attachedRigidbody() const { return body_; }

  void awake() override;
  void onDestroy() override;
  void onActiveChanged(bool active) override;

 protected:
  // Where the shape's own frame sits: rotated by (c, s), scaled by `scale`
  // component-wise, then moved to `origin`.
  struct Frame {
    Vec2 origin;
    float c = 1, s = 0;
    Vec2 scale{1, 1};
    bool operator==(const Frame&) const = default;
  };
  Vec2 place(const Frame& f, Vec2 local) const;  // frame point of a shape-local point
  virtual b2Fixture* createFixture(b2Body& host, const Frame& frame) = 0;
  virtual Bounds boundsIn(const Frame& world, float z) const = 0;
  // Adds `shape` to `host` as a sensor fixture that knows this collider.
  b2Fixture* addSensor(b2Body& host, const b2Shape& shape);
  // Shape data changed: the fixture is rebuilt at the next flush.
  void shapeChanged();

 private:
  friend class PhysicsWorld;
  friend class Rigidbody2D;
  Vec2Data offsetData() const { return {offset_}; }
  void setOffsetData(Vec2Data v) { setOffset(v.value); }
  static Frame worldFrame(const Object& object);
  // Queues the fixture to be rebuilt at the next flush.
  void markDirty();
  // Builds the fixture from the current transform (nothing while inactive).
  void rebuild();
  void dropFixture();
  void transformMoved();

  bool isTrigger_ = false;
  Vec2 offset_;
  PhysicsWorld* world_ = nullptr;
  Rigidbody2D* body_ = nullptr;
  b2Fixture* fixture_ = nullptr;
  int shard_ = -1;
  Frame built_;  // world frame the fixture was built at
  std::uint64_t serial_ = 0;
  bool queued_ = false;
  bool gone_ = false;
};

class BoxCollider2D : public Collider2D {
 public:
  static void describe(TypeBuilder<BoxCollider2D>& b);
  Vec2 size() const { return size_; }
  void setSize(Vec2 size);

 protected:
  b2Fixture* createFixture(b2Body& host, const Frame& frame) override;
  Bounds boundsIn(const Frame& world, float z) const override;

 private:
  Vec2Data sizeData() const { return {size_}; }
  void setSizeData(Vec2Data v) { setSize(v.value); }
  Vec2 size_{1, 1};
};

class CircleCollider2D : public Collider2D {
 public:
  static void describe(TypeBuilder<CircleCollider2D>& b);
  float radius() const { return radius_; }
  void setRadius(float radius);

 protected:
  b2Fixture* createFixture(b2Body& host, const Frame& frame) override;
  Bounds boundsIn(const Frame& world, float z) const override;

 private:
  // The radius scales with the larger of the x and y scales.
  float scaledRadius(const Frame& f) const;
  float radius_ = 0.5f;
};

}  // namespace eng
