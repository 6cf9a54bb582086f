#include "engine/Scene.h"

#include <algorithm>

#include "engine/Engine.h"
#include "base/Log.h"

namespace eng {

void reportHookFailure(const char* what, const Component* c, const char* message) {
  std::string where = c ? (c->type().name + " on " + c->object().path()) : std::string("?");
  base::log::error(std::string(what) + " of " + where + " failed: " + message);
}

Scene::Scene(Engine& engine, std::string name) : engine_(&engine), name_(std::move(name)) {}

Scene::~Scene() { clear(); }

Object* Scene::createObject(std::string name, Object* parent) {
  auto obj = std::make_unique<Object>(*this, std::move(name));
  Object* o = obj.get();
  o->sceneIndex_ = objects_.size();
  objects_.push_back(std::move(obj));
  o->parent_ = parent;
  if (parent) {
    parent->children_.push_back(o);
    o->activeInHierarchy_ = parent->activeInHierarchy_ && o->activeSelf_;
  } else {
    roots_.push_back(o);
  }
  return o;
}

void Scene::attach(Object& o, std::unique_ptr<Component> c, const TypeInfo& type) {
  c->object_ = &o;
  c->type_ = &type;
  Component* raw = c.get();
  o.components_.push_back(std::move(c));
  raw->startSeq_ = nextStartSeq_++;
  queueStart(raw);
}

Component* Scene::addComponent(Object& object, const TypeInfo& type) {
  auto c = type.create();
  Component* raw = c.get();
  attach(object, std::move(c), type);
  guarded("awake", raw, [&] { raw->awake(); });
  return raw;
}

Component* Scene::addComponentOfType(Object& object, const std::type_info& type) {
  const TypeInfo* t = engine_->types().find(type);
  if (!t) throw std::logic_error(std::string("component type not registered: ") + type.name());
  return addComponent(object, *t);
}

void Scene::buildTree(const ObjectDef& def, Object* parent, Object*& outRoot, Applies& applies,
                      std::vector<Object*>& created, Object* contextRoot, std::vector<PendingBuild>* later) {
  Object* o = nullptr;
  if (def.base) {
    // The nested template resolves its own references against its own root.
    buildTree(*def.base, parent, o, applies, created, nullptr);
    const auto& ov = def.overrides;
    if (ov.name) o->name_ = def.name;
    if (ov.tag) o->tag_ = def.tag;
    if (ov.layer) o->layer_ = def.layer;
    if (ov.active) {
      o->activeSelf_ = def.active;
      o->activeInHierarchy_ = (parent ? parent->activeInHierarchy_ : true) && def.active;
      // Children built inside the base inherit the new state.
      std::vector<Object*> stack(o->children_.begin(), o->children_.end());
      while (!stack.empty()) {
        Object* c = stack.back();
        stack.pop_back();
        c->activeInHierarchy_ = c->parent_->activeInHierarchy_ && c->activeSelf_;
        stack.insert(stack.end(), c->children_.begin(), c->children_.end());
      }
    }
    if (ov.position) o->localPosition_ = def.position;
    if (ov.rotation) {
      o->localRotation_ = def.rotation;
      o->eulerHint_ = def.euler;
    }
    if (ov.scale) o->localScale_ = def.scale;
  } else {
    o = createObject(def.name, parent);
    created.push_back(o);
    o->tag_ = def.tag;
    o->layer_ = def.layer;
    o->activeSelf_ = def.active;
    o->activeInHierarchy_ = (parent ? parent->activeInHierarchy_ : true) && def.active;
    o->localPosition_ = def.position;
    o->localRotation_ = def.rotation;
    o->eulerHint_ = def.euler;
    o->localScale_ = def.scale;
  }
  Object* ctx = contextRoot ? contextRoot : o;
  for (const ComponentDef& cdef : def.components) {
    Component* target = nullptr;
    if (def.base) {
      for (auto& c : o->components_)
        if (&c->type() == cdef.type) target = c.get();
    }
    if (!target) {
      auto c = cdef.type->create();
      target = c.get();
      attach(*o, std::move(c), *cdef.type);
    }
    applies.push_back({target, {&cdef, ctx}});
  }
  outRoot = o;
  if (later) {
    for (auto it = def.children.rbegin(); it != def.children.rend(); ++it) later->push_back({it->get(), o, ctx});
    return;
  }
  for (const auto& child : def.children) {
    Object* ignored = nullptr;
    buildTree(*child, o, ignored, applies, created, ctx);
  }
}

void Scene::removeSilently(const std::vector<Object*>& created) {
  std::vector<ObjectRef> refs(created.begin(), created.end());
  for (auto it = refs.rbegin(); it != refs.rend(); ++it)
    if (Object* o = it->get()) removeNow(o, /*silent=*/true);
  flushRemoved();
}

std::vector<Object*> Scene::build(const std::vector<const ObjectDef*>& defs, Object* parent) {
  Applies applies;
  std::vector<Object*> created;
  std::vector<Object*> roots;
  try {
    for (const ObjectDef* def : defs) {
      Object* root = nullptr;
      buildTree(*def, parent, root, applies, created, nullptr);
      roots.push_back(root);
    }
    // Fields are set once every new object exists, so references between
    // the new objects (and across a scene's roots) resolve.
    for (auto& [comp, info] : applies) {
      InstanceContext ic{info.second, this};
      for (const Applier& a : info.first->fields) a(*comp, ic);
    }
    // A template's override may have woken objects its base built asleep.
    for (Object* o : created)
      for (auto& c : o->components_) queueStart(c.get());
  } catch (...) {
    // Leave nothing half-built: the new objects go at once, without hooks.
    removeSilently(created);
    throw;
  }
  return roots;
}

void Scene::awakeAll(const std::vector<Object*>& roots) {
  std::vector<Object*> order(roots.begin(), roots.end());
  for (std::size_t i = 0; i < order.size(); ++i)
    order.insert(order.end(), order[i]->children_.begin(), order[i]->children_.end());
  // Only the components the clone was built with: one that an awake adds
  // (here or on a later object) had its own awake when it was added.
  std::vector<std::size_t> built;
  built.reserve(order.size());
  for (Object* o : order) built.push_back(o->components_.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    Object* o = order[k];
    ObjectRef alive(o);
    for (std::size_t i = 0; alive && i < built[k]; ++i) {
      Component* c = o->components_[i].get();
      guarded("awake", c, [&] { c->awake(); });
    }
  }
}

Object* Scene::instantiate(const ObjectDef& def, std::optional<Vec3> position, std::optional<Quat> rotation,
                           Object* parent, bool cloneSuffix) {
  Object* root = build({&def}, parent).front();
  if (cloneSuffix) root->name_ += "(Clone)";
  if (position) root->setPosition(*position);
  if (rotation) {
    root->setRotation(*rotation);
    if (root->parentRotation() == Quat::identity() && rotation->x == 0 && rotation->y == 0)
      root->eulerHint_ = rotation->euler();
  }
  // Creation hooks run during the clone call, once every field is set.
  awakeAll({root});
  return root;
}

void Scene::instantiateScene(const SceneDef& def) {
  // Not owned: it outlives the build, which ends before this returns.
  beginBuild(std::shared_ptr<const SceneDef>(std::shared_ptr<const SceneDef>(), &def));
  while (!buildStep()) {
  }
  wake();
}

void Scene::beginBuild(std::shared_ptr<const SceneDef> def) {
  building_ = std::make_unique<Building>();
  building_->def = std::move(def);
}

namespace {
// Components whose fields one build step sets.
constexpr std::size_t kAppliesPerStep = 64;
// Object definitions one build step lets go of.
constexpr std::size_t kFreesPerStep = 128;
}  // namespace

bool Scene::buildStep() {
  Building& b = *building_;
  try {
    // Objects first, a root's tree parents first, in the order a build at
    // once makes them (finds go by that order).
    if (!b.pending.empty()) {
      const PendingBuild next = b.pending.back();
      b.pending.pop_back();
      Object* ignored = nullptr;
      buildTree(*next.def, next.parent, ignored, b.applies, b.created, next.contextRoot, &b.pending);
      return false;
    }
    if (b.def && b.nextRoot < b.def->roots.size()) {
      Object* root = nullptr;
      buildTree(*b.def->roots[b.nextRoot++], nullptr, root, b.applies, b.created, nullptr, &b.pending);
      b.roots.push_back(root);
      return false;
    }
    // Fields are set once every new object exists, so references between
    // the new objects (and across the roots) resolve.
    if (b.def && b.applied < b.applies.size()) {
      const std::size_t stop = std::min(b.applies.size(), b.applied + kAppliesPerStep);
      for (; b.applied < stop; ++b.applied) {
        auto& [comp, info] = b.applies[b.applied];
        InstanceContext ic{info.second, this};
        for (const Applier& a : info.first->fields) a(*comp, ic);
      }
      return false;
    }
    // Nothing built keeps the definitions: they go in shares of their
    // own, not in the frame the scene takes over in, a few at a time (the
    // game scene's 1600 at once took a phone tens of milliseconds). Held
    // parents first, each goes alone: its children are still held.
    if (b.def) {
      for (const auto& root : b.def->roots) b.freeing.push_back(root);
      for (std::size_t i = 0; i < b.freeing.size(); ++i)
        b.freeing.insert(b.freeing.end(), b.freeing[i]->children.begin(), b.freeing[i]->children.end());
      b.def.reset();
      Applies().swap(b.applies);
      return false;
    }
    if (b.freed < b.freeing.size()) {
      const std::size_t stop = std::min(b.freeing.size(), b.freed + kFreesPerStep);
      for (; b.freed < stop; ++b.freed) b.freeing[b.freed].reset();
      if (b.freed == b.freeing.size()) decltype(b.freeing)().swap(b.freeing);
      return false;
    }
    for (Object* o : b.created)
      for (auto& c : o->components_) queueStart(c.get());
    return true;
  } catch (...) {
    removeSilently(b.created);
    building_.reset();
    throw;
  }
}

void Scene::wake() {
  std::vector<Object*> roots = std::move(building_->roots);
  building_.reset();
  awakeAll(roots);
}

void Scene::discard() {
  building_.reset();
  while (!roots_.empty()) removeNow(roots_.back(), /*silent=*/true);
  flushRemoved();
  destroyQueue_.clear();
  delayed_.clear();
  moved_.clear();
}

void Scene::destroy(Object* object, float delaySeconds) {
  if (!object) return;
  if (delaySeconds > 0) {
    delayed_.push_back({engine_->time().time + delaySeconds, ObjectRef(object)});
    return;
  }
  if (object->destroyPending_) return;
  object->destroyPending_ = true;
  destroyQueue_.push_back(ObjectRef(object));
}

Object* Scene::find(std::string_view nameOrPath) const {
  if (nameOrPath.find('/') != std::string_view::npos) {
    Object* o = findPathAny(nameOrPath);
    return o && o->activeInHierarchy() ? o : nullptr;
  }
  for (auto& o : objects_)
    if (o->activeInHierarchy_ && o->name_ == nameOrPath) return o.get();
  return nullptr;
}

Object* Scene::findWithTag(std::string_view tag) const {
  for (auto& o : objects_)
    if (o->activeInHierarchy_ && o->tag_ == tag) return o.get();
  return nullptr;
}

std::vector<Object*> Scene::findAllWithTag(std::string_view tag) const {
  std::vector<Object*> out;
  for (auto& o : objects_)
    if (o->activeInHierarchy_ && o->tag_ == tag) out.push_back(o.get());
  return out;
}

Object* Scene::findPathAny(std::string_view path) const {
  while (!path.empty() && path.front() == '/') path.remove_prefix(1);
  auto slash = path.find('/');
  std::string_view first = path.substr(0, slash);
  for (Object* r : roots_) {
    if (r->name_ != first) continue;
    if (slash == std::string_view::npos) return r;
    if (Object* o = r->findPath(path.substr(slash + 1))) return o;
  }
  return nullptr;
}

void Scene::markMoved(Object& object) {
  if (object.movedQueued_) return;
  object.movedQueued_ = true;
  moved_.push_back(ObjectRef(&object));
}

std::vector<ObjectRef> Scene::takeMoved() {
  std::vector<ObjectRef> out;
  out.swap(moved_);
  for (auto& r : out)
    if (Object* o = r.get()) o->movedQueued_ = false;
  return out;
}

// The start queue is a min-heap on the order of creation.
bool Scene::startsLater(const Component* a, const Component* b) { return a->startSeq_ > b->startSeq_; }

void Scene::queueStart(Component* c) {
  if (c->started_ || c->removed_ || c->startQueued_ || !c->object().activeInHierarchy()) return;
  c->startQueued_ = true;
  if (inStarts_ && c->startSeq_ < startCursor_) {
    startLater_.push_back(c);
    return;
  }
  startQueue_.push_back(c);
  std::push_heap(startQueue_.begin(), startQueue_.end(), startsLater);
}

void Scene::runStarts() {
  inStarts_ = true;
  while (!startQueue_.empty()) {
    std::pop_heap(startQueue_.begin(), startQueue_.end(), startsLater);
    Component* c = startQueue_.back();
    startQueue_.pop_back();
    c->startQueued_ = false;
    startCursor_ = c->startSeq_;
    // One put back to sleep since it was queued is queued again when it
    // wakes.
    if (c->started_ || c->removed_ || !c->object().activeInHierarchy()) continue;
    // Marked before the call: a start that clones more objects queues them,
    // and this one must not run twice.
    c->started_ = true;
    // Only started components are on the frame's hook lists, kept in order
    // of creation: sleeping objects that never woke cost a frame nothing.
    for (auto* list : {&updates_, &fixedUpdates_})
      list->insert(std::upper_bound(list->begin(), list->end(), c,
                                    [](const Component* a, const Component* b) { return a->startSeq_ < b->startSeq_; }),
                   c);
    guarded("start", c, [&] { c->start(); });
  }
  inStarts_ = false;
  for (Component* c : startLater_) {
    startQueue_.push_back(c);
    std::push_heap(startQueue_.begin(), startQueue_.end(), startsLater);
  }
  startLater_.clear();
}

namespace {
template <class Fn>
void runHookList(std::vector<Component*>& list, Component::Hook hook, const char* what, Fn&& call) {
  const std::size_t n = list.size();
  bool compact = false;
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = list[i];
    if (c->removed() || !(c->hooks() & hook)) {
      compact = true;
      continue;
    }
    if (!c->started() || !c->object().activeInHierarchy()) continue;
    Scene::guarded(what, c, [&] { call(c); });
    if (!(c->hooks() & hook)) compact = true;
  }
  if (compact)
    list.erase(
        std::remove_if(list.begin(), list.end(), [hook](Component* c) { return c->removed() || !(c->hooks() & hook); }),
        list.end());
}
}  // namespace

void Scene::runFixedUpdates() {
  runHookList(fixedUpdates_, Component::kFixedUpdate, "fixedUpdate", [](Component* c) { c->fixedUpdate(); });
}

void Scene::runUpdates() {
  runHookList(updates_, Component::kUpdate, "update", [](Component* c) { c->update(); });
}

void Scene::runDelayedDestroys(double gameTime) {
  if (delayed_.empty()) return;
  std::vector<Delayed> keep;
  std::vector<ObjectRef> due;
  for (auto& d : delayed_) (gameTime >= d.due ? due.push_back(d.object) : keep.push_back(d));
  delayed_.swap(keep);
  for (auto& r : due) destroy(r.get());
}

void Scene::unlinkFromParent(Object* o) {
  auto& list = o->parent_ ? o->parent_->children_ : roots_;
  // From the back: the newest objects go first most often (and a scene
  // unload takes its roots from the back).
  auto it = std::find(list.rbegin(), list.rend(), o);
  if (it != list.rend()) list.erase(std::next(it).base());
}

void Scene::removeNow(Object* root, bool silent) {
  // Already taken along with a parent removed before it in this pass (its
  // slot in objects_ now belongs to someone else).
  if (root->removing_) return;
  // Gather the subtree, parents first.
  std::vector<Object*> subtree{root};
  for (std::size_t i = 0; i < subtree.size(); ++i)
    subtree.insert(subtree.end(), subtree[i]->children_.begin(), subtree[i]->children_.end());
  for (Object* o : subtree) o->removing_ = true;
  if (!silent) {
    for (Object* o : subtree) {
      engine_->scheduler().endTasksOf(o->id());
      for (auto& c : o->components_) {
        Component* comp = c.get();
        guarded("onDestroy", comp, [&] { comp->onDestroy(); });
      }
    }
    // A hook may have hung a new object below the dying ones or moved one
    // out: what goes is the subtree as it stands now, so that no survivor
    // keeps a parent (or child) that is about to be freed.
    for (Object* o : subtree) o->removing_ = false;
    subtree.assign(1, root);
    for (std::size_t i = 0; i < subtree.size(); ++i)
      subtree.insert(subtree.end(), subtree[i]->children_.begin(), subtree[i]->children_.end());
    for (Object* o : subtree) o->removing_ = true;
  }
  for (Object* o : subtree)
    for (auto& c : o->components_) c->removed_ = true;
  if (!root->parent_ || !root->parent_->removing_) unlinkFromParent(root);
  // Out of the flat list (swap-remove: finds go by slot order); freed once
  // the hook lists have dropped their components (flushRemoved).
  for (Object* o : subtree) {
    std::size_t idx = o->sceneIndex_;
    graveyard_.push_back(std::move(objects_[idx]));
    if (idx + 1 != objects_.size()) {
      objects_[idx] = std::move(objects_.back());
      objects_[idx]->sceneIndex_ = idx;
    }
    objects_.pop_back();
  }
}

void Scene::flushRemoved() {
  if (graveyard_.empty()) return;
  auto dead = [](Component* c) { return c == nullptr || c->removed_; };
  startQueue_.erase(std::remove_if(startQueue_.begin(), startQueue_.end(), dead), startQueue_.end());
  std::make_heap(startQueue_.begin(), startQueue_.end(), startsLater);
  startLater_.erase(std::remove_if(startLater_.begin(), startLater_.end(), dead), startLater_.end());
  updates_.erase(std::remove_if(updates_.begin(), updates_.end(), dead), updates_.end());
  fixedUpdates_.erase(std::remove_if(fixedUpdates_.begin(), fixedUpdates_.end(), dead), fixedUpdates_.end());
  graveyard_.clear();
}

void Scene::removeDestroyed() {
  // onDestroy hooks may destroy more objects; keep going until none are left.
  while (!destroyQueue_.empty()) {
    std::vector<ObjectRef> queue;
    queue.swap(destroyQueue_);
    for (auto& r : queue)
      if (Object* o = r.get()) removeNow(o, false);
  }
  flushRemoved();
}

void Scene::clear() {
  while (!roots_.empty()) removeNow(roots_.back(), false);
  flushRemoved();
  destroyQueue_.clear();
  delayed_.clear();
  moved_.clear();
}

}  // namespace eng
