/*
 * Places named objects in a tree and derives their world pose and active state from the chain of
 * parents. Only the local position, rotation and scale are stored: world reads walk up the
 * parents, and world setters convert back to local values. Changes travel down instead, with
 * refreshActive passing on activity and transformChanged marking objects that have physics as
 * moved. Euler angles last set are kept beside the quaternion until a rotation is set directly.
 */
#include "engine/Object.h"

#include "engine/Engine.h"
#include "engine/Scene.h"

namespace eng {

Object::Object(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) { id_ = objtable::add(this); }

Object::~Object() { objtable::remove(id_); }

Engine& Object::engine() const { return scene_->engine(); }

void Object::setActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  refreshActive(parent_ ? parent_->activeInHierarchy_ : true);
}

void Object::refreshActive(bool parentActive) {
  bool now = activeSelf_ && parentActive;
  if (now != activeInHierarchy_) {
    activeInHierarchy_ = now;
    for (auto& c : components_) Scene::guarded("onActiveChanged", c.get(), [&] { c->onActiveChanged(now); });
    // A separate loop, so the components have all been through onActiveChanged before the first
    // start is queued.
    if (now)
      for (auto& c : components_) scene_->queueStart(c.get());
  }
  for (Object* ch : children_) ch->refreshActive(activeInHierarchy_);
}

Object* Object::findChild(std::string_view name) const {
  for (Object* ch : children_)
    if (ch->name_ == name) return ch;
  return nullptr;
}

// Empty parts and "." stay where they are, so an empty path gives this object and a leading slash
// changes nothing; ".." above a root gives null.
Object* Object::findPath(std::string_view path) const {
  const Object* cur = this;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (!part.empty() && part != ".") {
      if (part == "..") {
        cur = cur->parent_;
      } else {
        cur = cur->findChild(part);
      }
      if (!cur) return nullptr;
    }
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return const_cast<Object*>(cur);
}

std::string Object::path() const {
  std::string p = parent_ ? parent_->path() : std::string();
  return p + "/" + name_;
}

void Object::setParent(Object* parent, bool keepWorld) {
  if (parent == parent_) return;
  // The walk starts at the new parent itself, so making an object its own parent throws too,
  // before any link has changed.
  for (Object* p = parent; p; p = p->parent_)
    if (p == this) throw std::logic_error("an object cannot become its own descendant: " + path());
  // The world pose has to be read while the old parent is still linked.
  Vec3 wp = position();
  Quat wr = rotation();
  std::optional<Vec3> hint = eulerHint_;
  scene_->unlinkFromParent(this);
  parent_ = parent;
  if (parent)
    parent->children_.push_back(this);
  else
    scene_->roots_.push_back(this);
  if (keepWorld) {
    setPosition(wp);
    setRotation(wr);
    if (hint && parentRotation() == Quat::identity()) eulerHint_ = hint;
  }
  refreshActive(parent ? parent->activeInHierarchy_ : true);
  transformChanged();
}

void Object::transformChanged() {
  if (hasPhysics_) scene_->markMoved(*this);
  for (Object* ch : children_) ch->transformChanged();
}

void Object::setLocalPosition(Vec3 p) {
  localPosition_ = p;
  transformChanged();
}

void Object::setLocalRotation(Quat q) {
  localRotation_ = q.normalized();
  eulerHint_.reset();
  transformChanged();
}

Vec3 Object::localEulerAngles() const { return eulerHint_ ? *eulerHint_ : localRotation_.euler(); }

void Object::setLocalEulerAngles(Vec3 d) {
  Vec3 w{wrapDegrees(d.x), wrapDegrees(d.y), wrapDegrees(d.z)};
  localRotation_ = Quat::fromEuler(w);
  // Keeps the wrapped angles for reading back, so -90 is returned as exactly 270 and not as a
  // rounded conversion from the quaternion.
  eulerHint_ = w;
  transformChanged();
}

void Object::setLocalScale(Vec3 s) {
  localScale_ = s;
  transformChanged();
}

Quat Object::parentRotation() const { return parent_ ? parent_->rotation() : Quat::identity(); }

Vec3 Object::transformPoint(Vec3 p) const {
  Vec3 local = localPosition_ + localRotation_.rotate(scale(localScale_, p));
  return parent_ ? parent_->transformPoint(local) : local;
}

Vec3 Object::inverseTransformPoint(Vec3 world) const {
  Vec3 inParent = parent_ ? parent_->inverseTransformPoint(world) : world;
  Vec3 r = localRotation_.inverse().rotate(inParent - localPosition_);
  // An axis scaled to zero has no inverse; it gives 0 instead of dividing by zero.
  auto inv = [](float s, float v) { return s != 0 ? v / s : 0.0f; };
  return {inv(localScale_.x, r.x), inv(localScale_.y, r.y), inv(localScale_.z, r.z)};
}

Vec3 Object::position() const { return parent_ ? parent_->transformPoint(localPosition_) : localPosition_; }

void Object::setPosition(Vec3 world) {
  localPosition_ = parent_ ? parent_->inverseTransformPoint(world) : world;
  transformChanged();
}

Quat Object::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

void Object::setRotation(Quat world) {
  Quat q = world.normalized();
  // World is parent times local, so local is the parent's inverse times world.
  localRotation_ = parent_ ? (parent_->rotation().inverse() * q).normalized() : q;
  eulerHint_.reset();
  transformChanged();
}

Vec3 Object::eulerAngles() const {
  // The hint holds local angles, which equal the world angles only under an unrotated parent.
  if (eulerHint_ && parentRotation() == Quat::identity()) return *eulerHint_;
  return rotation().euler();
}

void Object::setEulerAngles(Vec3 d) {
  Quat pr = parentRotation();
  if (pr == Quat::identity()) {
    setLocalEulerAngles(d);
  } else {
    setRotation(Quat::fromEuler(d));
  }
}

Vec3 Object::lossyScale() const {
  Vec3 s = localScale_;
  for (Object* p = parent_; p; p = p->parent_) s = scale(s, p->localScale_);
  return s;
}

// The delta is along the object's own axes: turned 90 degrees about z, (1, 0, 0) moves it along
// world y. Scale does not affect the distance.
void Object::translate(Vec3 delta) { setPosition(position() + rotation().rotate(delta)); }

}  // namespace eng
