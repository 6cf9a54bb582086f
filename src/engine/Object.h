#pragma once
// Scene objects: name, tag, layer, active flag, hierarchy, transform and
// components. A scene owns its objects; everything else holds ObjectRef.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"

namespace eng {

class Scene;

class Object {
 public:
  Object(Scene& scene, std::string name);
  ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  ObjectId id() const { return id_; }
  Scene& scene() const { return *scene_; }
  Engine& engine() const;

  const std::string& name() const { return name_; }
  void setName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void setTag(std::string tag) { tag_ = std::move(tag); }
  // 0..31; names live in the engine's layer table.
  int layer() const { return layer_; }
  void setLayer(int layer) { layer_ = layer; }

  bool activeSelf() const { return activeSelf_; }
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void setActive(bool active);
  // Marked for removal at the end of the frame; still findable until then.
  bool destroyPending() const { return destroyPending_; }

  // --- Hierarchy. ---
  Object* parent() const { return parent_; }
  const std::vector<Object*>& children() const { return children_; }
  std::size_t childCount() const { return children_.size(); }
  Object* child(std::size_t i) const { return children_.at(i); }
  // Direct child by exact name, or nullptr.
  Object* findChild(std::string_view name) const;
  // Path of names below this object, "A/B/C", or nullptr.
  Object* findPath(std::string_view path) const;
  // Keeps the world position and rotation (as engines do when re-parenting).
  void setParent(Object* parent, bool keepWorld = true);
  std::string path() const;  // "/Root/Child" for messages

  // --- Transform (local values relative to the parent). ---
  Vec3 localPosition() const { return localPosition_; }
  void setLocalPosition(Vec3 p);
  Quat localRotation() const { return localRotation_; }
  // Normalises: a rotation built by hand (identity plus a small z) turns the
  // object by the angle it stands for.
  void setLocalRotation(Quat q);
  Vec3 localEulerAngles() const;
  void setLocalEulerAngles(Vec3 degrees);
  Vec3 localScale() const { return localScale_; }
  void setLocalScale(Vec3 s);

  Vec3 position() const;
  void setPosition(Vec3 world);
  Quat rotation() const;
  void setRotation(Quat world);
  // World rotation as Euler degrees, each in [0, 360). Angles set as Euler
  // angles read back exactly as set (blocks placed at 90 read 90, not 89.99).
  Vec3 eulerAngles() const;
  void setEulerAngles(Vec3 degrees);
  Vec3 lossyScale() const;
  // Moves along the object's own axes (scale does not apply).
  void translate(Vec3 delta);
  Vec3 transformPoint(Vec3 local) const;
  Vec3 inverseTransformPoint(Vec3 world) const;

  // --- Components. ---
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
  template <class T>
  T* getComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  template <class T>
  T* getComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (auto* t = getComponent<T>()) return t;
    for (Object* ch : children_)
      if (auto* t = ch->getComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void getComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (Object* ch : children_) ch->getComponentsInChildren<T>(out, includeInactive);
  }

  // Physics and rendering bookkeeping: set by engine components.
  bool hasPhysics_ = false;
  bool movedQueued_ = false;

 private:
  friend class Scene;
  void refreshActive(bool parentActive);
  void transformChanged();
  Quat parentRotation() const;

  Scene* scene_;
  ObjectId id_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroyPending_ = false;
  bool removing_ = false;
  std::size_t sceneIndex_ = 0;
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  Vec3 localPosition_;
  Quat localRotation_;
  // Euler angles as last set, returned while the rotation has not been set
  // another way since. Editors keep the same hint so that 90 stays 90.
  std::optional<Vec3> eulerHint_;
  Vec3 localScale_{1, 1, 1};
  std::vector<std::unique_ptr<Component>> components_;
};

template <class T>
Ref<T>::Ref(T* component) : object_(component ? component->object().id() : ObjectId{}), ptr_(component) {}

template <class T>
template <class U>
Ref<U> Ref<T>::as() const {
  Ref<U> r;
  if (T* p = get()) {
    if (U* u = dynamic_cast<U*>(p)) r = Ref<U>(u);
  }
  return r;
}

// Shows or hides the object `ref` names; nothing when it is gone (a scene
// reference the data left empty, or an object destroyed since).
inline void setShown(const ObjectRef& ref, bool shown) {
  if (Object* o = ref.get()) o->setActive(shown);
}

template <class T>
T* Component::getComponent() const {
  return object_->getComponent<T>();
}

}  // namespace eng
