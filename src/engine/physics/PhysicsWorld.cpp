#include "engine/physics/PhysicsWorld.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Engine.h"
#include "engine/Layers.h"
#include "engine/Log.h"

namespace eng {
namespace {

Collider2D* colliderOf(b2Fixture* f) { return reinterpret_cast<Collider2D*>(f->GetUserData().pointer); }

// The object or one of its parents is marked for removal this frame.
bool goingAway(const Object& o) {
  for (const Object* p = &o; p; p = p->parent())
    if (p->destroyPending()) return true;
  return false;
}

}  // namespace

Object* RaycastHit::object() const {
  Collider2D* c = collider.get();
  return c ? &c->object() : nullptr;
}

// Gathers every fixture on the wanted layers along a segment. Box2D's ray
// cast passes over a shape that contains the segment's start, so those are
// found by a point query and count as met at the start.
struct PhysicsWorld::AllHits : b2RayCastCallback, b2QueryCallback {
  struct Hit {
    Collider2D* collider;
    b2Vec2 point, normal;
    float fraction;
  };
  AllHits(LayerMask m, b2Vec2 start, b2Vec2 direction) : mask(m), from(start), back(-direction) {}

  bool seen(b2Fixture* fixture) const { return mask.contains(colliderOf(fixture)->object().layer()); }
  // Box2D reports fixtures in tree order; 1 keeps the whole segment.
  float ReportFixture(b2Fixture* fixture, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
    if (seen(fixture)) hits.push_back({colliderOf(fixture), point, normal, fraction});
    return 1.0f;
  }
  bool ReportFixture(b2Fixture* fixture) override {
    // A point on the edge counts as inside (Box2D's test is inclusive).
    if (seen(fixture) && fixture->TestPoint(from)) hits.push_back({colliderOf(fixture), from, back, 0.0f});
    return true;
  }
  // Nearest first, equally near ones oldest first, so that the answer does
  // not depend on how the tree happens to be balanced; a collider met at
  // the start and again on the way keeps only its first meeting.
  void sort() {
    std::sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) {
      return a.fraction != b.fraction ? a.fraction < b.fraction : a.collider->serial_ < b.collider->serial_;
    });
    std::vector<Hit> kept;
    for (const Hit& h : hits) {
      const bool again = std::any_of(kept.begin(), kept.end(), [&](const Hit& k) { return k.collider == h.collider; });
      if (!again) kept.push_back(h);
    }
    hits.swap(kept);
  }

  LayerMask mask;
  b2Vec2 from, back;
  std::vector<Hit> hits;
};

PhysicsWorld::PhysicsWorld(Engine& engine) : engine_(engine), world_(std::make_unique<b2World>(b2Vec2(0.0f, 0.0f))) {
  // A runner standing still must keep its contacts up to date; sensors need
  // neither continuous collision nor warm starting.
  world_->SetAllowSleeping(false);
  world_->SetContinuousPhysics(false);
  world_->SetWarmStarting(false);
  world_->SetAutoClearForces(false);  // no forces are ever applied
}

PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::step(float dt) {
  ++stepCount_;
  flush();
  for (Rigidbody2D* rb : bodies_) {
    // Box2D cuts any move longer than b2_maxTranslation per step.
    if (!rb->warnedSpeed_ && rb->velocity_.length() * dt > b2_maxTranslation) {
      rb->warnedSpeed_ = true;
      log::warning("Rigidbody2D on " + rb->object().path() + ": field velocity: " + printFloat(rb->velocity_.length()) +
                   " units/s is more than " + printFloat(b2_maxTranslation) +
                   " units per step; Box2D moves it less than asked");
    }
  }
  world_->Step(dt, 1, 1);
  // Box2D judges overlaps before it moves the bodies. A second step of zero
  // length judges them again where the bodies now are, so the events match
  // the transforms the game reads after this step.
  world_->Step(0.0f, 1, 1);
  writeBackBodies();
  dispatch(collectEvents());
}

void PhysicsWorld::flush() {
  pushMovedTransforms();
  std::vector<Ref<Collider2D>> list;
  list.swap(dirty_);
  for (const Ref<Collider2D>& ref : list) {
    if (Collider2D* c = ref.get()) {
      c->queued_ = false;
      c->rebuild();
    }
  }
}

void PhysicsWorld::pushMovedTransforms() {
  for (const ObjectRef& ref : engine_.scene().takeMoved()) {
    Object* o = ref.get();
    if (!o) continue;
    for (const auto& c : o->components()) {
      if (auto* rb = dynamic_cast<Rigidbody2D*>(c.get()))
        rb->pushTransform();
      else if (auto* col = dynamic_cast<Collider2D*>(c.get()))
        col->transformMoved();
    }
  }
}

void PhysicsWorld::writeBackBodies() {
  for (Rigidbody2D* rb : bodies_) rb->writeBack();
}

std::vector<PhysicsWorld::Event> PhysicsWorld::collectEvents() {
  struct Fresh {
    PairKey key;
    Collider2D* lo;
    Collider2D* hi;
  };
  std::vector<Fresh> fresh;
  // Box2D keeps contacts only for pairs with a moving body whose boxes are
  // near each other, so this walk is short however big the level is.
  for (b2Contact* c = world_->GetContactList(); c; c = c->GetNext()) {
    if (!c->IsTouching()) continue;
    Collider2D* a = colliderOf(c->GetFixtureA());
    Collider2D* b = colliderOf(c->GetFixtureB());
    if (!(a->isTrigger_ || b->isTrigger_) || !(a->body_ || b->body_)) continue;
    if (a->serial_ > b->serial_) std::swap(a, b);
    PairKey key{a->serial_, b->serial_};
    if (auto it = pairs_.find(key); it != pairs_.end())
      it->second.stamp = stepCount_;
    else
      fresh.push_back({key, a, b});
  }

  std::vector<Event> events;
  // New pairs of one step begin in the order their colliders were created.
  std::sort(fresh.begin(), fresh.end(), [](const Fresh& x, const Fresh& y) {
    return x.key.lo != y.key.lo ? x.key.lo < y.key.lo : x.key.hi < y.key.hi;
  });
  for (const Fresh& f : fresh) {
    Pair p{Ref<Collider2D>(f.lo), Ref<Collider2D>(f.hi), nextSeq_++, stepCount_};
    events.push_back({true, p.lo, p.hi});
    pairs_.emplace(f.key, std::move(p));
  }

  // Pairs that no longer qualify end, oldest first. Begins go out before
  // ends: a runner crossing from one block onto the next is on the new block
  // before it leaves the old one, never on none.
  std::vector<std::pair<std::uint64_t, Event>> ended;
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    if (it->second.stamp == stepCount_) {
      ++it;
      continue;
    }
    ended.push_back({it->second.seq, {false, it->second.lo, it->second.hi}});
    it = pairs_.erase(it);
  }
  std::sort(ended.begin(), ended.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  for (auto& e : ended) events.push_back(std::move(e.second));
  return events;
}

void PhysicsWorld::dispatch(const std::vector<Event>& events) {
  for (const Event& e : events) {
    deliver(e.a, e.b, e.begin);
    deliver(e.b, e.a, e.begin);
  }
}

void PhysicsWorld::deliver(const Ref<Collider2D>& receiver, const Ref<Collider2D>& other, bool begin) {
  Collider2D* self = receiver.get();
  if (!self) return;
  const ObjectRef target(&self->object());
  // Re-checked before every call: a handler may deactivate either object,
  // and may add components to its own.
  for (std::size_t i = 0;; ++i) {
    Object* o = target.get();
    Collider2D* oth = other.get();
    if (!o || !oth || !o->activeInHierarchy() || i >= o->components().size()) return;
    Component* c = o->components()[i].get();
    if (c->removed()) continue;
    if (begin)
      Scene::guarded("onTriggerEnter", c, [&] { c->onTriggerEnter(*oth); });
    else
      Scene::guarded("onTriggerExit", c, [&] { c->onTriggerExit(*oth); });
  }
}

void PhysicsWorld::colliderDestroyed(Collider2D& gone) {
  std::vector<std::pair<std::uint64_t, Ref<Collider2D>>> survivors;
  for (auto it = pairs_.begin(); it != pairs_.end();) {
    const PairKey& k = it->first;
    if (k.lo != gone.serial_ && k.hi != gone.serial_) {
      ++it;
      continue;
    }
    survivors.push_back({it->second.seq, k.lo == gone.serial_ ? it->second.hi : it->second.lo});
    it = pairs_.erase(it);
  }
  // Objects removed outside a frame are a whole scene being unloaded: nobody
  // is left to tell.
  if (survivors.empty() || !engine_.inFrame()) return;
  std::sort(survivors.begin(), survivors.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
  const Ref<Collider2D> self(&gone);
  for (const auto& [seq, survivor] : survivors) {
    Collider2D* s = survivor.get();
    if (!s || goingAway(s->object())) continue;
    deliver(survivor, self, false);
  }
}

std::optional<RaycastHit> PhysicsWorld::lineCast(Vec2 from, Vec2 to) {
  return lineCast(from, to, engine_.layers().defaultCastMask());
}

std::optional<RaycastHit> PhysicsWorld::lineCast(Vec2 from, Vec2 to, LayerMask mask) {
  std::vector<RaycastHit> hits = lineCastAll(from, to, mask);
  if (hits.empty()) return std::nullopt;
  return hits.front();
}

std::vector<RaycastHit> PhysicsWorld::lineCastAll(Vec2 from, Vec2 to) {
  return lineCastAll(from, to, engine_.layers().defaultCastMask());
}

std::vector<RaycastHit> PhysicsWorld::lineCastAll(Vec2 from, Vec2 to, LayerMask mask) {
  flush();
  if (!std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y)) return {};
  const float length = (to - from).length();
  if (!(length > 0)) return {};  // a point crosses nothing
  const b2Vec2 start(from.x, from.y);
  AllHits cast(mask, start, b2Vec2((to.x - from.x) / length, (to.y - from.y) / length));
  b2AABB at;
  at.lowerBound = start;
  at.upperBound = start;
  world_->QueryAABB(&cast, at);
  world_->RayCast(&cast, start, b2Vec2(to.x, to.y));
  cast.sort();
  std::vector<RaycastHit> hits;
  hits.reserve(cast.hits.size());
  for (const AllHits::Hit& h : cast.hits) {
    RaycastHit hit;
    hit.collider = Ref<Collider2D>(h.collider);
    hit.point = {h.point.x, h.point.y};
    hit.normal = {h.normal.x, h.normal.y};
    hit.fraction = h.fraction;
    hit.distance = h.fraction * length;
    hits.push_back(hit);
  }
  return hits;
}

int PhysicsWorld::takeShardSlot() {
  if (openShards_.empty()) {
    b2BodyDef def;  // static, at the origin: fixtures are placed in world space
    shards_.push_back({world_->CreateBody(&def), 0, std::max(kMinShardCapacity, staticFixtures_ / kShardShare)});
    openShards_.push_back(static_cast<int>(shards_.size() - 1));
  }
  const int s = openShards_.back();
  Shard& shard = shards_[static_cast<std::size_t>(s)];
  if (++shard.used == shard.capacity) openShards_.pop_back();
  ++staticFixtures_;
  return s;
}

void PhysicsWorld::releaseShardSlot(int s) {
  Shard& shard = shards_[static_cast<std::size_t>(s)];
  if (shard.used-- == shard.capacity) openShards_.push_back(s);
  --staticFixtures_;
}

void PhysicsWorld::addBody(Rigidbody2D& body) { bodies_.push_back(&body); }

void PhysicsWorld::removeBody(Rigidbody2D& body) {
  auto it = std::find(bodies_.begin(), bodies_.end(), &body);
  if (it != bodies_.end()) bodies_.erase(it);
}

void installPhysics(Engine& engine) {
  engine.types().add<Rigidbody2D>("Rigidbody2D");
  engine.types().add<BoxCollider2D>("BoxCollider2D");
  engine.types().add<CircleCollider2D>("CircleCollider2D");
}

}  // namespace eng
