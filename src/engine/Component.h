#pragma once
// The base of every component, engine or game.
//
// Lifecycle of a component (the one place this is written down; the frame
// order itself is documented in Engine.h):
//   1. Constructed when its object is created (scene load or template clone).
//   2. Fields set from the data file.
//   3. awake()       "at creation": during the clone call / scene load, after
//                    every component of the new objects has its fields set.
//   4. start()       "first activation": once, before the component's first
//                    physics step or frame update, and only while its object
//                    is active in the hierarchy.
//   5. fixedUpdate() each physics step, update() each frame, trigger hooks
//                    after each physics step - all only while active.
//   6. onDestroy()   when the object is removed at the end of the frame (or
//                    when the scene is unloaded). Its timed tasks end with it.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "engine/Handle.h"
#include "engine/Task.h"

namespace eng {

class Object;
class Engine;
class Collider2D;
struct TypeInfo;
struct Transform;

// The argument of an operation called by name (UI button, animation event,
// delayed call): none, a number or a text.
using OpArg = std::variant<std::monostate, int, float, std::string>;

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  Object& object() const { return *object_; }
  Engine& engine() const;
  const TypeInfo& type() const { return *type_; }
  // Active flag of the object and all its parents.
  bool isActive() const;

  // --- Hooks (see the lifecycle above). ---
  virtual void awake() {}
  virtual void start() {}
  virtual void update();
  virtual void fixedUpdate();
  virtual void onTriggerEnter(Collider2D& /*other*/) {}
  virtual void onTriggerExit(Collider2D& /*other*/) {}
  virtual void onDestroy() {}
  // Engine components that own outside resources (bodies, sounds) follow
  // their object's activation with this. Game code does not use it.
  virtual void onActiveChanged(bool /*active*/) {}

  // --- Timed tasks and calls by name. ---
  // Runs the task until its first wait, then leaves it to the scheduler. The
  // task belongs to this component and ends with it.
  void startTask(Task task);
  // Calls the operation `name` of this component (by its registered name)
  // after `seconds` of game time.
  void invoke(std::string name, float seconds);
  // Calls a registered operation now; false when the type has no such
  // operation or the argument does not fit.
  bool callOperation(std::string_view name, const OpArg& arg = {});

  template <class T>
  T* getComponent() const;

  // Engine bookkeeping, kept by the scene; read only everywhere else.
  enum Hook : std::uint8_t { kUpdate = 1, kFixedUpdate = 2 };
  // The per-frame hooks this type still has (a bit is cleared when the base
  // hook runs: the type does not override it).
  std::uint8_t hooks() const { return hooks_; }
  // start() has run.
  bool started() const { return started_; }
  // Its object is being destroyed: no hook runs on it any more.
  bool removed() const { return removed_; }

 private:
  friend class Scene;
  std::uint8_t hooks_ = kUpdate | kFixedUpdate;
  bool started_ = false;
  bool removed_ = false;
  bool startQueued_ = false;   // waiting in the scene's start queue
  std::uint64_t startSeq_ = 0;  // order of creation in its scene: starts go by it
  Object* object_ = nullptr;
  const TypeInfo* type_ = nullptr;
};

}  // namespace eng
