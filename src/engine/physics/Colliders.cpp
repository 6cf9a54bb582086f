// Rigidbody2D and the colliders: how components become Box2D bodies and
// sensor fixtures, and follow their objects' transforms and activation.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "engine/physics/PhysicsWorld.h"

namespace eng {
namespace {

// Smallest half size given to Box2D: a zero-sized box or circle would be a
// degenerate shape; this one overlaps like a point.
constexpr float kMinExtent = 1e-4f;

// cos and sin of an angle in degrees, exact at quarter turns: a block placed
// at 90 must have its sides exactly swapped, not off by 4e-8.
void cosSin(float degrees, float& c, float& s) {
  const float quarters = degrees / 90.0f;
  if (quarters == std::floor(quarters) && std::fabs(quarters) < 1e6f) {
    static constexpr float kTable[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    const int k = ((static_cast<int>(quarters) % 4) + 4) % 4;
    c = kTable[k][0];
    s = kTable[k][1];
    return;
  }
  const double r = static_cast<double>(degrees) * 3.14159265358979323846 / 180.0;
  c = static_cast<float>(std::cos(r));
  s = static_cast<float>(std::sin(r));
}

float bodyAngle(const Object& o) { return o.eulerAngles().z * kDegToRad; }

}  // namespace

// ---------------------------------------------------------------------------
// Rigidbody2D

void Rigidbody2D::describe(TypeBuilder<Rigidbody2D>& b) {
  b.field("isKinematic", &Rigidbody2D::isKinematic_);
  b.property("velocity", &Rigidbody2D::setVelocityData, &Rigidbody2D::velocityData);
}

Vec2 Rigidbody2D::velocity() const { return velocity_; }

void Rigidbody2D::setVelocity(Vec2 v) {
  velocity_ = v;
  if (body_) body_->SetLinearVelocity(b2Vec2(v.x, v.y));
}

b2Body* Rigidbody2D::ensureBody() {
  if (body_ || gone_) return body_;
  world_ = &engine().physics();
  object().hasPhysics_ = true;
  const Vec3 p = object().position();
  b2BodyDef def;
  // Dynamic for kinematic ones too: Box2D makes no contacts between its
  // kinematic and static bodies, and with sensors only nothing pushes back.
  def.type = b2_dynamicBody;
  def.position.Set(p.x, p.y);
  def.angle = bodyAngle(object());
  def.linearVelocity.Set(velocity_.x, velocity_.y);
  def.fixedRotation = true;
  def.gravityScale = 0;
  def.allowSleep = false;
  def.enabled = object().activeInHierarchy();
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  body_ = world_->world_->CreateBody(&def);
  lastPosition_ = {p.x, p.y};
  lastAngle_ = def.angle;
  world_->addBody(*this);
  return body_;
}

void Rigidbody2D::awake() {
  if (!ensureBody()) return;
  // Colliders that woke first, or were there before this body, move onto it.
  for (const auto& c : object().components()) {
    auto* col = dynamic_cast<Collider2D*>(c.get());
    if (col && col->world_ && !col->body_) {
      col->body_ = this;
      col->markDirty();
    }
  }
}

void Rigidbody2D::onDestroy() {
  if (gone_) return;
  gone_ = true;
  for (const auto& c : object().components())
    if (auto* col = dynamic_cast<Collider2D*>(c.get()); col && col->body_ == this) col->dropFixture();
  releaseBody();
}

void Rigidbody2D::releaseBody() {
  if (!body_) return;
  world_->removeBody(*this);
  world_->world_->DestroyBody(body_);
  body_ = nullptr;
}

void Rigidbody2D::onActiveChanged(bool active) {
  if (!body_) return;
  // Moves made while inactive count from the moment it comes back.
  if (active) pushTransform();
  body_->SetEnabled(active);
}

void Rigidbody2D::pushTransform() {
  if (!body_) return;
  const Vec3 p = object().position();
  const float a = bodyAngle(object());
  body_->SetTransform(b2Vec2(p.x, p.y), a);
  lastPosition_ = {p.x, p.y};
  lastAngle_ = a;
}

void Rigidbody2D::writeBack() {
  if (!body_ || !body_->IsEnabled()) return;
  const b2Vec2 p = body_->GetPosition();
  const float a = body_->GetAngle();
  const bool moved = p.x != lastPosition_.x || p.y != lastPosition_.y;
  const bool turned = a != lastAngle_;
  if (!moved && !turned) return;
  Object& o = object();
  // The body is already where the transform is about to say: marking the
  // object as queued keeps it out of the next step's moved list. Children
  // with physics of their own are still queued, as they need to follow.
  const bool queued = o.movedQueued_;
  o.movedQueued_ = true;
  if (moved) o.setPosition({p.x, p.y, o.position().z});
  if (turned) {
    const Vec3 e = o.eulerAngles();
    o.setEulerAngles({e.x, e.y, a * kRadToDeg});
  }
  o.movedQueued_ = queued;
  lastPosition_ = {p.x, p.y};
  lastAngle_ = a;
}

// ---------------------------------------------------------------------------
// Collider2D

void Collider2D::describe(TypeBuilder<Collider2D>& b) {
  b.field("isTrigger", &Collider2D::isTrigger_);
  b.property("offset", &Collider2D::setOffsetData, &Collider2D::offsetData);
}

void Collider2D::setOffset(Vec2 offset) {
  offset_ = offset;
  shapeChanged();
}

Collider2D::Frame Collider2D::worldFrame(const Object& o) {
  Frame f;
  const Vec3 p = o.position();
  f.origin = {p.x, p.y};
  cosSin(o.eulerAngles().z, f.c, f.s);
  const Vec3 s = o.lossyScale();
  f.scale = {s.x, s.y};
  return f;
}

Vec2 Collider2D::place(const Frame& f, Vec2 local) const {
  const Vec2 l{local.x * f.scale.x, local.y * f.scale.y};
  return {f.origin.x + f.c * l.x - f.s * l.y, f.origin.y + f.s * l.x + f.c * l.y};
}

Bounds Collider2D::bounds() const { return boundsIn(worldFrame(object()), object().position().z); }

void Collider2D::awake() {
  world_ = &engine().physics();
  serial_ = world_->nextSerial_++;
  object().hasPhysics_ = true;
  body_ = object().getComponent<Rigidbody2D>();
  markDirty();
}

void Collider2D::onDestroy() {
  if (!world_ || gone_) return;
  gone_ = true;
  // Out of the world first, so that a survivor's handler casting a line no
  // longer meets it; the component itself stays valid through the call.
  dropFixture();
  world_->colliderDestroyed(*this);
}

void Collider2D::onActiveChanged(bool active) {
  if (active)
    markDirty();
  else
    dropFixture();  // at once: a cast made right after must not meet it
}

void Collider2D::shapeChanged() { markDirty(); }

void Collider2D::markDirty() {
  if (!world_ || gone_ || queued_) return;
  queued_ = true;
  world_->dirty_.push_back(Ref<Collider2D>(this));
}

void Collider2D::rebuild() {
  dropFixture();
  if (!world_ || gone_ || !object().activeInHierarchy()) return;
  const Frame world = worldFrame(object());
  b2Body* host = nullptr;
  Frame frame;
  if (body_) {
    // On its own body the shape sits in the body's frame; the body carries
    // the position and rotation.
    host = body_->ensureBody();
    if (!host) return;  // the body is being destroyed with the object
    frame.scale = world.scale;
  } else {
    shard_ = world_->takeShardSlot();
    host = world_->shardBody(shard_);
    frame = world;
  }
  fixture_ = createFixture(*host, frame);
  built_ = world;
}

void Collider2D::dropFixture() {
  if (!fixture_) return;
  fixture_->GetBody()->DestroyFixture(fixture_);
  fixture_ = nullptr;
  if (shard_ >= 0) {
    world_->releaseShardSlot(shard_);
    shard_ = -1;
  }
}

void Collider2D::transformMoved() {
  if (!fixture_) return;  // inactive: built from the transform when it comes back
  const Frame now = worldFrame(object());
  if (body_ ? now.scale != built_.scale : !(now == built_)) markDirty();
}

b2Fixture* Collider2D::addSensor(b2Body& host, const b2Shape& shape) {
  b2FixtureDef def;
  def.shape = &shape;
  def.isSensor = true;  // overlaps only: Box2D never resolves anything
  def.density = 0;
  def.friction = 0;
  def.userData.pointer = reinterpret_cast<uintptr_t>(this);
  return host.CreateFixture(&def);
}

// ---------------------------------------------------------------------------
// BoxCollider2D

void BoxCollider2D::describe(TypeBuilder<BoxCollider2D>& b) {
  b.inherit<Collider2D>();
  b.property("size", &BoxCollider2D::setSizeData, &BoxCollider2D::sizeData);
}

void BoxCollider2D::setSize(Vec2 size) {
  size_ = size;
  shapeChanged();
}

b2Fixture* BoxCollider2D::createFixture(b2Body& host, const Frame& f) {
  const float hx = std::max(std::fabs(size_.x * f.scale.x) * 0.5f, kMinExtent);
  const float hy = std::max(std::fabs(size_.y * f.scale.y) * 0.5f, kMinExtent);
  const Vec2 center = place(f, offset());
  // Built by hand rather than with SetAsBox so that quarter turns stay exact.
  static constexpr float kX[4] = {-1, 1, 1, -1}, kY[4] = {-1, -1, 1, 1};
  static constexpr float kNx[4] = {0, 1, 0, -1}, kNy[4] = {-1, 0, 1, 0};
  b2PolygonShape shape;
  shape.m_count = 4;
  shape.m_centroid.Set(center.x, center.y);
  for (int i = 0; i < 4; ++i) {
    const float x = kX[i] * hx, y = kY[i] * hy;
    shape.m_vertices[i].Set(center.x + f.c * x - f.s * y, center.y + f.s * x + f.c * y);
    shape.m_normals[i].Set(f.c * kNx[i] - f.s * kNy[i], f.s * kNx[i] + f.c * kNy[i]);
  }
  return addSensor(host, shape);
}

Bounds BoxCollider2D::boundsIn(const Frame& f, float z) const {
  const float hx = std::fabs(size_.x * f.scale.x) * 0.5f;
  const float hy = std::fabs(size_.y * f.scale.y) * 0.5f;
  const Vec2 c = place(f, offset());
  const float ex = std::fabs(f.c) * hx + std::fabs(f.s) * hy;
  const float ey = std::fabs(f.s) * hx + std::fabs(f.c) * hy;
  return {{c.x, c.y, z}, {2 * ex, 2 * ey, 0}};
}

// ---------------------------------------------------------------------------
// CircleCollider2D

void CircleCollider2D::describe(TypeBuilder<CircleCollider2D>& b) {
  b.inherit<Collider2D>();
  b.property("radius", &CircleCollider2D::setRadius, &CircleCollider2D::radius);
}

void CircleCollider2D::setRadius(float radius) {
  radius_ = radius;
  shapeChanged();
}

float CircleCollider2D::scaledRadius(const Frame& f) const {
  return std::fabs(radius_) * std::max(std::fabs(f.scale.x), std::fabs(f.scale.y));
}

b2Fixture* CircleCollider2D::createFixture(b2Body& host, const Frame& f) {
  const Vec2 center = place(f, offset());
  b2CircleShape shape;
  shape.m_p.Set(center.x, center.y);
  shape.m_radius = std::max(scaledRadius(f), kMinExtent);
  return addSensor(host, shape);
}

Bounds CircleCollider2D::boundsIn(const Frame& f, float z) const {
  const Vec2 c = place(f, offset());
  const float r = scaledRadius(f);
  return {{c.x, c.y, z}, {2 * r, 2 * r, 0}};
}

}  // namespace eng
