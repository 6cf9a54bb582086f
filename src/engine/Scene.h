#pragma once
// A scene owns its objects. Objects are found by name or tag (active ones
// only, as the game expects), created from definitions, and destroyed at the
// end of the frame.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "engine/ObjectDef.h"

namespace eng {

class Engine;

class Scene {
 public:
  Scene(Engine& engine, std::string name);
  ~Scene();
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;

  Engine& engine() const { return *engine_; }
  const std::string& name() const { return name_; }

  // An empty object (no components), at the root or under `parent`.
  Object* createObject(std::string name, Object* parent = nullptr);
  // Adds a component of a registered type (runs awake at once).
  Component* addComponent(Object& object, const TypeInfo& type);
  template <class T>
  T* addComponent(Object& object);
  Component* addComponentOfType(Object& object, const std::type_info& type);

  // Clones a definition: the clone's root is placed at `position` and
  // `rotation` when given (world space), under `parent` when given. Every
  // component's awake runs before this returns. Named "<name>(Clone)" when
  // `cloneSuffix` is set, as engines name template clones.
  Object* instantiate(const ObjectDef& def, std::optional<Vec3> position = std::nullopt,
                      std::optional<Quat> rotation = std::nullopt, Object* parent = nullptr, bool cloneSuffix = true);

  // Builds every root object of a scene file (fields first, then awake).
  void instantiateScene(const SceneDef& def);

  // The same a share at a time, into a scene that is not yet the engine's
  // (a load spread over frames): beginBuild, then buildStep until it
  // returns true (one object, or a few components' fields, per step), then
  // wake once this is the engine's scene: the objects' awake runs there, so
  // nothing built meets the engine before the scene it belongs to does. A
  // fault (a reference that does not resolve) removes what was built and
  // is thrown.
  void beginBuild(std::shared_ptr<const SceneDef> def);
  bool buildStep();
  void wake();
  // Removes every object without any hook: a scene built and never woken
  // (a load given up) goes as if it had never been.
  void discard();

  // Removal at the end of this frame (or after `delaySeconds` of game time).
  void destroy(Object* object, float delaySeconds = 0);

  // --- Lookups (active objects only unless said otherwise). ---
  // A name, or a path "Root/Child/Grandchild" from a root object.
  Object* find(std::string_view nameOrPath) const;
  Object* findWithTag(std::string_view tag) const;
  std::vector<Object*> findAllWithTag(std::string_view tag) const;
  // Path from the roots, including inactive objects (for data references and
  // the scenario runner).
  Object* findPathAny(std::string_view path) const;
  const std::vector<Object*>& roots() const { return roots_; }
  std::size_t objectCount() const { return objects_.size(); }
  template <class T>
  T* findComponent() const {  // first on an active object
    for (auto& o : objects_)
      if (o->activeInHierarchy() && !o->destroyPending())
        if (auto* c = o->getComponent<T>()) return c;
    return nullptr;
  }

  // --- Frame phases, called by the engine in the order Engine.h gives. ---
  void runStarts();
  void runFixedUpdates();
  void runUpdates();
  void runDelayedDestroys(double gameTime);
  void removeDestroyed();
  // Destroys everything now (scene unload).
  void clear();

  // Objects with physics whose transform was written since the last call
  // (each once); the physics step moves their bodies.
  void markMoved(Object& object);
  std::vector<ObjectRef> takeMoved();

  // Calls fn, logging instead of propagating an error: a failing hook ends
  // that call only, never the frame.
  template <class Fn>
  static void guarded(const char* what, Component* c, Fn&& fn);

 private:
  friend class Object;
  void attach(Object& object, std::unique_ptr<Component> c, const TypeInfo& type);
  // A component's fields to set, with the root its paths are relative to.
  using Applies = std::vector<std::pair<Component*, std::pair<const ComponentDef*, Object*>>>;
  // An object whose parent is built and who waits its turn.
  struct PendingBuild {
    const ObjectDef* def;
    Object* parent;
    Object* contextRoot;
  };
  // With `later`, the definition's own children are not built but left
  // there (last child first) for the caller.
  void buildTree(const ObjectDef& def, Object* parent, Object*& outRoot, Applies& applies,
                 std::vector<Object*>& created, Object* contextRoot, std::vector<PendingBuild>* later = nullptr);
  void removeSilently(const std::vector<Object*>& created);
  void removeNow(Object* root, bool silent);
  void flushRemoved();
  std::vector<Object*> build(const std::vector<const ObjectDef*>& defs, Object* parent);
  void awakeAll(const std::vector<Object*>& roots);
  void unlinkFromParent(Object* o);
  // Puts a component that has not started and sits on an active object in
  // the start queue (once). Called when it is added and when its object
  // becomes active, so a frame's starts never look at sleeping objects.
  void queueStart(Component* c);
  static bool startsLater(const Component* a, const Component* b);

  Engine* engine_;
  std::string name_;
  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Object*> roots_;
  // Components waiting for their start, a heap by creation order (starts
  // run in that order whatever order the objects woke in).
  std::vector<Component*> startQueue_;
  // Woken during this frame's starts but made before the one starting now:
  // they wait for the next frame, as a pass in creation order leaves them.
  std::vector<Component*> startLater_;
  bool inStarts_ = false;
  std::uint64_t startCursor_ = 0;  // creation order of the last one taken in this pass
  std::uint64_t nextStartSeq_ = 0;
  // Started components that still have the hook, in order of creation.
  std::vector<Component*> updates_;
  std::vector<Component*> fixedUpdates_;
  std::vector<ObjectRef> destroyQueue_;
  std::vector<ObjectRef> moved_;
  std::vector<std::unique_ptr<Object>> graveyard_;
  struct Delayed {
    double due;
    ObjectRef object;
  };
  std::vector<Delayed> delayed_;
  // A scene file being built a share at a time.
  struct Building {
    std::shared_ptr<const SceneDef> def;
    std::size_t nextRoot = 0;
    std::vector<PendingBuild> pending;
    Applies applies;
    std::size_t applied = 0;
    std::vector<Object*> created;
    std::vector<Object*> roots;
    // The definitions once built, parents first, and how many are let go.
    std::vector<std::shared_ptr<const ObjectDef>> freeing;
    std::size_t freed = 0;
  };
  std::unique_ptr<Building> building_;
};

// Logs a hook, task or press that ended with an error: the call that failed
// names the object and the component type.
void reportHookFailure(const char* what, const Component* c, const char* message);

template <class T>
T* Scene::addComponent(Object& object) {
  return static_cast<T*>(addComponentOfType(object, typeid(T)));
}

template <class Fn>
void Scene::guarded(const char* what, Component* c, Fn&& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    reportHookFailure(what, c, e.what());
  }
}

}  // namespace eng
