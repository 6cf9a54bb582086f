#pragma once
// Handles that know when their object is gone.
//
// Every live scene object has a slot in one process-wide table. A handle keeps
// the slot index and the slot's generation at the time it was taken; removing
// the object bumps the generation, so every handle to it reads as empty from
// then on. Nothing in the engine or the game keeps a raw pointer to an object
// or component across frames: they keep an ObjectRef or a Ref<T>.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "engine/TypeName.h"

namespace eng {

class Object;
class Component;

struct ObjectId {
  std::uint32_t index = 0;  // 0 is never a live slot
  std::uint32_t generation = 0;
  constexpr bool operator==(const ObjectId&) const = default;
};

namespace objtable {
ObjectId add(Object* object);
void remove(ObjectId id);
Object* lookup(ObjectId id);
std::size_t liveCount();
}  // namespace objtable

// Raised when game code reads through an empty reference. The engine ends the
// call (hook, task step, button press) that raised it and logs the message,
// as the game expects when its scene data is missing.
class MissingReference : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A weak reference to a scene object.
class ObjectRef {
 public:
  ObjectRef() = default;
  ObjectRef(Object* object);  // NOLINT: implicit on purpose, like a pointer
  ObjectRef(std::nullptr_t) {}

  Object* get() const { return objtable::lookup(id_); }
  explicit operator bool() const { return get() != nullptr; }
  // Throws MissingReference when the object is gone.
  Object& operator*() const;
  Object* operator->() const { return &**this; }
  ObjectId id() const { return id_; }
  bool operator==(const ObjectRef& o) const { return id_ == o.id_; }

 private:
  ObjectId id_;
};

// A weak reference to a component. Components are only ever removed together
// with their object, so the object's generation guards the pointer.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* component);  // defined in Object.h (needs Component::object())

  T* get() const { return objtable::lookup(object_) ? ptr_ : nullptr; }
  explicit operator bool() const { return get() != nullptr; }
  T& operator*() const {
    T* p = get();
    if (!p) throw MissingReference("reference to a " + readableTypeName<T>() + " that is empty or destroyed");
    return *p;
  }
  T* operator->() const { return &**this; }
  bool operator==(const Ref& o) const { return get() == o.get(); }
  template <class U>
  Ref<U> as() const;

 private:
  template <class U>
  friend class Ref;
  ObjectId object_;
  T* ptr_ = nullptr;
};

}  // namespace eng
