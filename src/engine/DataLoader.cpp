/*
 * Turns JSON text into checked object, template and scene definitions, throwing DataError at the
 * first fault. Templates are read recursively in one go, and a template named inside another is
 * fetched through the engine's asset cache, which is what the nesting guard watches. Scenes go
 * through a step-by-step reader that shares the same object parser but has it queue children
 * instead of descending into them. In both cases references to other objects are gathered during
 * parsing and checked only once the objects they may name exist. The scene reader's steps must run
 * until one returns true before the result is taken.
 */
#include "engine/DataLoader.h"

#include <algorithm>
#include <set>

#include "engine/Engine.h"
#include "engine/JsonText.h"
#include "base/Log.h"

namespace eng {
namespace {

// Templates being read right now, to refuse a template that contains itself.
thread_local std::set<std::string> g_reading;

// Follows the chain of bases until one sets its own name, or the chain ends.
std::string effectiveName(const ObjectDef& d) {
  if (d.base && !d.overrides.name) return effectiveName(*d.base);
  return d.name;
}

// Children brought in by the base come first, then the object's own, nested bases included. The
// pointers are borrowed and last only as long as the definitions that own them.
void effectiveChildren(const ObjectDef& d, std::vector<const ObjectDef*>& out) {
  if (d.base) effectiveChildren(*d.base, out);
  for (auto& c : d.children) out.push_back(c.get());
}

// Walks one path segment per round: "Rig/Camera" looks for "Rig" among root's children, then
// "Camera" among that child's. Empty segments and "." stay where they are, so "Rig//Camera" and
// "Rig/" also work. When siblings share a name only the first is followed, with no second try
// through the others.
bool defHasPath(const ObjectDef& root, std::string_view path) {
  const ObjectDef* cur = &root;
  while (!path.empty()) {
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    if (part == "..") return true;  // climbs out: checked when cloned
    if (!part.empty() && part != ".") {
      std::vector<const ObjectDef*> kids;
      effectiveChildren(*cur, kids);
      const ObjectDef* next = nullptr;
      for (const ObjectDef* k : kids)
        if (effectiveName(*k) == part) {
          next = k;
          break;
        }
      if (!next) return false;
      cur = next;
    }
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return true;
}

// Reads a file's JSON (all of it, or a share with `reader`), its faults
// as DataErrors naming the file.
template <class Read>
auto readJson(const std::string& file, Read&& read) {
  // parse_error derives from Json::exception, so it has to be caught first to get its own message.
  try {
    return read();
  } catch (const Json::parse_error& e) {
    throw DataError(file + ": not valid JSON: " + e.what());
  } catch (const Json::exception& e) {
    // Valid JSON the reader cannot hold, such as a number past a double
    // (1e999).
    throw DataError(file + ": cannot be read: " + e.what());
  }
}

Json parseJson(const std::string& text, const std::string& file) {
  return readJson(file, [&] { return parseJsonText(text); });
}

// The part after the last slash: "Prefabs/Arrow" gives "Arrow". A path without a slash comes back
// whole.
std::string baseName(const std::string& path) {
  auto slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Each entry pairs the place that holds the reference with the path it names; the first path that
// leads nowhere throws. An empty path and "." pass unchecked. A null sceneRoots means a template
// is being checked, where paths from the scene's roots cannot be resolved yet.
void checkReferences(const std::vector<std::pair<std::string, std::string>>& refs, const ObjectDef& root,
                     const std::vector<std::shared_ptr<const ObjectDef>>* sceneRoots) {
  for (const auto& [where, path] : refs) {
    if (path.empty() || path == ".") continue;
    bool ok;
    if (path.front() == '/') {
      if (!sceneRoots) continue;  // a template may name scene objects; checked when cloned
      // "/Canvas/Score" splits into the root name "Canvas" and the rest "Score". Several roots may
      // share a name, so each one that matches is tried until the rest is found under it.
      std::string_view p = std::string_view(path).substr(1);
      auto slash = p.find('/');
      std::string_view first = p.substr(0, slash);
      ok = false;
      for (const auto& r : *sceneRoots) {
        if (effectiveName(*r) != first) continue;
        if (slash == std::string_view::npos || defHasPath(*r, p.substr(slash + 1))) {
          ok = true;
          break;
        }
      }
    } else {
      ok = defHasPath(root, path);
    }
    if (!ok) throw DataError(where + ": no object at path \"" + path + "\"");
  }
}

}  // namespace

std::shared_ptr<ObjectDef> DataLoader::parseObject(const Json& j, ParseContext& ctx, const std::string& parentPath,
                                                   const std::string& defaultName, int depth,
                                                   std::vector<PendingObject>* later) {
  auto def = std::make_shared<ObjectDef>();
  def->file = ctx.file;
  // Points at j but shares ownership of the whole document, so the document lives as long as any
  // definition that refers into it.
  if (written_) def->written = std::shared_ptr<const Json>(written_, &j);
  ctx.field.clear();
  if (!j.is_object()) {
    ctx.objectPath = parentPath + "/?";
    ctx.fail("expected an object");
  }
  std::string name = defaultName;
  // The name is read before all other keys because the path used in later errors is built from it.
  // While the name itself is being checked, the default name stands in.
  if (auto it = j.find("name"); it != j.end()) {
    ctx.objectPath = parentPath + "/" + defaultName;
    ctx.field = "name";
    if (!it->is_string()) ctx.fail("expected a text");
    name = it->get<std::string>();
    def->overrides.name = true;
  }
  def->name = name;
  const std::string path = parentPath + "/" + name;
  ctx.objectPath = path;

  static const std::set<std::string> kKeys = {"name",     "tag",   "layer",      "active",   "position",
                                              "rotation", "scale", "components", "children", "template"};
  // Unknown keys are refused before any other value is read, so a misspelt key is reported without
  // first loading a template.
  for (auto it = j.begin(); it != j.end(); ++it) {
    if (!kKeys.count(it.key())) {
      ctx.field = it.key();
      ctx.fail("unknown key");
    }
  }

  if (auto it = j.find("template"); it != j.end()) {
    ctx.field = "template";
    if (!it->is_string()) ctx.fail("expected a template path");
    try {
      // Through the asset cache: a level places the same block template
      // dozens of times, and it is read and checked once.
      def->base = engine_.resources().get<ObjectDef>(it->get<std::string>());
    } catch (const DataError& e) {
      ctx.fail(std::string("template could not be read: ") + e.what());
    }
    // Only the definition takes the template's name; `path` was built earlier and keeps the
    // default one in error messages.
    if (!def->overrides.name) def->name = effectiveName(*def->base);
    def->height = def->base->height;
    // The template's root takes this object's own level, hence the minus one. At depth 60 a
    // template of height 5 reaches level 64 and is accepted; height 6 reaches 65 and is refused.
    if (depth - 1 + def->base->height > kMaxObjectDepth)
      ctx.fail("the template nests objects " + std::to_string(def->base->height) +
               " deep, which puts them deeper than " + std::to_string(kMaxObjectDepth) + " levels");
  }
  // Finds an optional key and, when present, makes it the field that errors name. Null means the
  // key is absent, so the default or the template's value stands.
  auto field = [&](const char* key) -> const Json* {
    auto it = j.find(key);
    if (it == j.end()) return nullptr;
    ctx.field = key;
    return &*it;
  };
  if (const Json* v = field("tag")) {
    if (!v->is_string()) ctx.fail("expected a text");
    def->tag = v->get<std::string>();
    def->overrides.tag = true;
  }
  if (const Json* v = field("layer")) {
    int layer = -1;
    if (v->is_number_integer())
      layer = FieldTraits<int>::parse(*v, ctx);
    else if (v->is_string())
      layer = engine_.layers().find(v->get<std::string>());
    else
      ctx.fail("expected a layer name or number");
    if (!isLayer(layer)) ctx.fail("no such layer " + v->dump());
    def->layer = layer;
    def->overrides.layer = true;
  }
  if (const Json* v = field("active")) {
    def->active = FieldTraits<bool>::parse(*v, ctx);
    def->overrides.active = true;
  }
  if (const Json* v = field("position")) {
    def->position = parseVec3(*v, ctx);
    def->overrides.position = true;
  }
  if (const Json* v = field("rotation")) {
    // A single number turns about z only: 270 becomes (0, 0, 270).
    Vec3 e = v->is_number() ? Vec3{0, 0, FieldTraits<float>::parse(*v, ctx)} : parseVec3(*v, ctx);
    // Wrapped before both forms are stored, so the Euler angles and the quaternion come from the
    // same values.
    e = {wrapDegrees(e.x), wrapDegrees(e.y), wrapDegrees(e.z)};
    def->euler = e;
    def->rotation = Quat::fromEuler(e);
    def->overrides.rotation = true;
  }
  if (const Json* v = field("scale")) {
    if (v->is_number()) {
      float s = FieldTraits<float>::parse(*v, ctx);
      def->scale = {s, s, s};
    } else {
      def->scale = parseVec3(*v, ctx);
      // With two numbers z is set to 1, so [2, 3] scales by (2, 3, 1) and leaves depth unchanged.
      if (v->size() == 2) def->scale.z = 1;
    }
    def->overrides.scale = true;
  }
  if (const Json* comps = field("components")) {
    if (!comps->is_array()) ctx.fail("expected a list of components");
    def->components.reserve(comps->size());
    for (std::size_t i = 0; i < comps->size(); ++i) {
      const Json& cj = (*comps)[i];
      ctx.objectPath = path;
      ctx.field = "components[" + std::to_string(i) + "]";
      if (!cj.is_object()) ctx.fail("expected a component object");
      auto t = cj.find("type");
      if (t == cj.end() || !t->is_string()) ctx.fail("missing \"type\"");
      const TypeInfo* type = engine_.types().find(t->get<std::string>());
      if (!type) ctx.fail("unknown component type \"" + t->get<std::string>() + "\"");
      ComponentDef cdef;
      cdef.type = type;
      if (written_) cdef.written = std::shared_ptr<const Json>(written_, &cj);
      for (auto it = cj.begin(); it != cj.end(); ++it) {
        if (it.key() == "type") continue;
        ctx.field.assign(type->name).append(".").append(it.key());  // reuses the buffer
        const FieldInfo* f = type->findField(it.key());
        // The registered type decides which fields exist; its FieldInfo then compiles the JSON
        // value into the form kept in the definition.
        if (!f) ctx.fail("unknown field");
        cdef.fields.push_back(f->compile(*it, ctx));
      }
      def->components.push_back(std::move(cdef));
    }
  }
  if (const Json* kids = field("children")) {
    // An object on the deepest allowed level may still carry an empty list; only an actual child
    // would exceed the limit.
    if (!kids->is_array()) ctx.fail("expected a list of objects");
    if (!kids->empty() && depth >= kMaxObjectDepth)
      ctx.fail("objects nested deeper than " + std::to_string(kMaxObjectDepth) + " levels");
    def->children.reserve(kids->size());
    if (later) {
      // Pushed last child first, so that taking from the back gives child 0 first. The parent
      // pointer is borrowed: the caller must keep the definition alive until its children are
      // read. The height is left to the caller too, since no child is known yet.
      for (std::size_t i = kids->size(); i-- > 0;) later->push_back({&(*kids)[i], def.get(), path, i, depth + 1});
      ctx.field.clear();
      return def;
    }
    for (std::size_t i = 0; i < kids->size(); ++i) {
      auto child = parseObject((*kids)[i], ctx, path, "Object" + std::to_string(i), depth + 1);
      // One more than the tallest child, but never below the height the template already brought
      // in.
      def->height = std::max(def->height, child->height + 1);
      def->children.push_back(std::move(child));
      // Reading the child left its own path in ctx.
      ctx.objectPath = path;
    }
  }
  ctx.field.clear();
  return def;
}

std::shared_ptr<const ObjectDef> DataLoader::parseTemplate(const std::string& text, const std::string& file) {
  return parseTemplateJson(parseJson(text, file), file);
}

std::shared_ptr<const ObjectDef> DataLoader::parseTemplateJson(const Json& j, const std::string& file) {
  std::vector<std::pair<std::string, std::string>> refs;
  ParseContext ctx{&engine_.resources(), &engine_.layers(), file, "", "", &refs, &engine_.types()};
  auto def = parseObject(j, ctx, "", baseName(file), 1);
  // Runs after the whole tree is read, because a reference may name an object that appears later
  // in the file.
  checkReferences(refs, *def, nullptr);
  return def;
}

std::shared_ptr<const ObjectDef> DataLoader::loadTemplate(const std::string& resourcePath) {
  return readTemplate(resourcePath, false);
}

std::shared_ptr<const ObjectDef> DataLoader::readTemplateWritten(const std::string& resourcePath) {
  return readTemplate(resourcePath, true);
}

// g_reading holds the templates open on this thread. If A names B and B names A, the second read
// of A finds its path there and throws instead of recursing without end. The set's size is also
// the nesting level: with 16 open, a seventeenth is refused.
std::shared_ptr<const ObjectDef> DataLoader::readTemplate(const std::string& resourcePath, bool keepWritten) {
  auto& res = engine_.resources();
  if (!res.exists(resourcePath, ".json")) throw DataError("no template at \"" + resourcePath + "\"");
  if (g_reading.count(resourcePath)) throw DataError(resourcePath + ": the template contains itself");
  if (g_reading.size() >= static_cast<std::size_t>(kMaxTemplateNesting))
    throw DataError(resourcePath + ": templates nested more than " + std::to_string(kMaxTemplateNesting) +
                    " deep (a template naming a template naming a template...)");
  auto text = res.text(resourcePath);
  if (!text) throw DataError("no template at \"" + resourcePath + "\"");
  g_reading.insert(resourcePath);
  try {
    std::shared_ptr<const ObjectDef> def;
    if (keepWritten) {
      written_ = std::make_shared<const Json>(parseJson(*text, resourcePath));
      def = parseTemplateJson(*written_, resourcePath);
      // Drops only the loader's own hold; the definitions share ownership of the document.
      written_.reset();
    } else {
      def = parseTemplate(*text, resourcePath);
    }
    g_reading.erase(resourcePath);
    return def;
  } catch (...) {
    // Both must be undone on failure too. A path left in g_reading would make every later read of
    // that template on this thread fail as containing itself.
    written_.reset();
    g_reading.erase(resourcePath);
    throw;
  }
}

std::shared_ptr<const SceneDef> DataLoader::parseScene(const std::string& text, const std::string& file) {
  SceneReader reader(engine_, text, file);
  while (!reader.step()) {
  }
  return reader.take();
}

std::shared_ptr<const SceneDef> DataLoader::loadScene(const std::string& sceneName) {
  SceneReader reader(engine_, sceneName);
  while (!reader.step()) {
  }
  return reader.take();
}

// --- A scene file a share at a time ------------------------------------------

namespace {

// The text is read in slices of this many bytes (a few tenths of a
// millisecond on a phone).
constexpr std::size_t kTextShare = 16 * 1024;

std::string sceneText(Engine& engine, const std::string& sceneName) {
  const std::string path = "Scenes/" + sceneName;
  auto text = engine.resources().text(path);
  if (!text) throw DataError("no scene named \"" + sceneName + "\" (" + path + ".json)");
  return std::move(*text);
}

// What is left of an object's value once it is read: its children, which
// are read later; the rest is freed now, so the text's value goes as the
// scene is read rather than all at once at the end.
void keepOnlyChildren(const Json& read) {
  // The reader owns the value it parsed; only it hands pieces of it out.
  Json& j = const_cast<Json&>(read);
  // Called only after the object is parsed, as its values are gone afterwards. The children must
  // survive because the queued entries point at elements of that array.
  if (!j.is_object() || !j.contains("children")) {
    j = nullptr;
    return;
  }
  auto& members = j.get_ref<Json::object_t&>();
  for (auto it = members.begin(); it != members.end();) it = it->first == "children" ? std::next(it) : members.erase(it);
}

}  // namespace

// The path also names the file in errors, and its last part is the scene's name unless the file
// gives one.
SceneReader::SceneReader(Engine& engine, const std::string& sceneName)
    : SceneReader(engine, sceneText(engine, sceneName), "Scenes/" + sceneName) {}

SceneReader::SceneReader(Engine& engine, std::string text, std::string file)
    : engine_(engine), text_(std::move(text)), file_(std::move(file)) {
  // Built from the member, since the parameter has been moved from.
  reader_.emplace(text_);
}

void SceneReader::begin(Json&& document) {
  document_ = std::move(document);
  const Json& j = document_;
  const std::string& file = file_;
  if (!j.is_object()) throw DataError(file + ": expected a scene object");
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "name" && it.key() != "objects") throw DataError(file + ": field " + it.key() + ": unknown key");
  scene_ = std::make_shared<SceneDef>();
  scene_->file = file;
  scene_->name = baseName(file);
  if (auto it = j.find("name"); it != j.end()) {
    if (!it->is_string()) throw DataError(file + ": field name: expected a text");
    scene_->name = it->get<std::string>();
  }
  auto objs = document_.find("objects");
  if (objs == document_.end() || !objs->is_array())
    throw DataError(file + ": field objects: expected a list of objects");
  // Points into document_, which must therefore stay in place until the last step clears it.
  objects_ = &*objs;
  // Sized once for all roots: the parse context keeps a pointer to its root's list, which a later
  // resize would leave dangling.
  refs_.resize(objs->size());
  scene_->roots.reserve(objs->size());
}

// The root object being read is complete: the heights of its objects,
// from the deepest up.
void SceneReader::finishRoot() {
  // read_ has parents before their children, so going backwards each height is final before it is
  // passed up. A leaf of height h gives its parent at least h + 1 and its grandparent at least h +
  // 2.
  for (auto it = read_.rbegin(); it != read_.rend(); ++it)
    if (it->second) it->second->height = std::max(it->second->height, it->first->height + 1);
  read_.clear();
  // An empty ctx_ tells the next step to start a new root.
  ctx_.reset();
  ++root_;
}

void listAssets(const Json& object, const TypeRegistry& types, bool withChildren, std::vector<AssetNeed>& out) {
  // Parents first, children in order (as reading builds them); no deeper
  // than a read accepts.
  std::vector<std::pair<const Json*, int>> stack{{&object, 1}};
  while (!stack.empty()) {
    auto [j, depth] = stack.back();
    stack.pop_back();
    if (!j->is_object()) continue;
    if (auto t = j->find("template"); t != j->end()) addAssetNeed<ObjectDef>(*t, out);
    if (auto comps = j->find("components"); comps != j->end() && comps->is_array()) {
      for (const Json& c : *comps) {
        if (!c.is_object()) continue;
        auto t = c.find("type");
        const TypeInfo* type = t != c.end() && t->is_string() ? types.find(t->get<std::string>()) : nullptr;
        if (!type) continue;
        for (auto it = c.begin(); it != c.end(); ++it) {
          const FieldInfo* f = it.key() == "type" ? nullptr : type->findField(it.key());
          if (f && f->assets) f->assets(*it, out);
        }
      }
    }
    if (!withChildren || depth >= kMaxObjectDepth) continue;
    // Pushed in reverse so that the first child is popped first.
    if (auto kids = j->find("children"); kids != j->end() && kids->is_array())
      for (auto k = kids->rbegin(); k != kids->rend(); ++k) stack.push_back({&*k, depth + 1});
  }
}

void SceneReader::listAhead(const Json& object, bool withChildren) {
  std::vector<AssetNeed> needs;
  listAssets(object, engine_.types(), withChildren, needs);
  Resources& res = engine_.resources();
  std::vector<Ahead> fresh;
  for (AssetNeed& n : needs) {
    if (n.cached(res, n.path)) continue;
    if (!aheadSeen_.insert({n.type, n.path}).second) {
      // Listed already, behind the template that needs it now: it moves up
      // (a template being opened, one that contains itself, stays).
      auto it = std::find_if(ahead_.begin(), ahead_.end(),
                             [&n](const Ahead& a) { return a.need.type == n.type && a.need.path == n.path; });
      // Not found means it was already dealt with, or was collected earlier in this same call.
      // Otherwise it moves: with template A waiting before sprite S, opening A and finding S in it
      // gives S, then A.
      if (it == ahead_.end() || it->opened) continue;
      fresh.push_back(std::move(*it));
      ahead_.erase(it);
      continue;
    }
    fresh.push_back({std::move(n)});
  }
  // In front of what is waiting: a template's assets come before it.
  ahead_.insert(ahead_.begin(), std::make_move_iterator(fresh.begin()), std::make_move_iterator(fresh.end()));
}

// Does at most one piece of work per call: opens the front template to list its assets, or loads
// the front asset.
bool SceneReader::loadAhead() {
  Resources& res = engine_.resources();
  while (!ahead_.empty() && ahead_.front().need.cached(res, ahead_.front().need.path)) ahead_.pop_front();
  if (ahead_.empty()) return false;
  if (ahead_.front().need.type == std::type_index(typeid(ObjectDef)) && !ahead_.front().opened) {
    // Set before its contents are listed, so a template that names itself is not moved in front of
    // itself.
    ahead_.front().opened = true;
    const std::string path = ahead_.front().need.path;
    const std::size_t waiting = ahead_.size();
    // A template that cannot be read here is left to the read of the
    // object naming it, which refuses it with the field's name.
    try {
      if (auto text = res.text(path)) listAhead(parseJsonText(*text), true);
    } catch (const DataError&) {
    } catch (const Json::exception&) {
    }
    // New entries were listed, which is enough for this step. If the count is unchanged, whatever
    // is now in front is loaded below.
    if (ahead_.size() != waiting) return true;
  }
  const AssetNeed next = std::move(ahead_.front().need);
  ahead_.pop_front();
  try {
    next.load(res, next.path);
  } catch (const DataError&) {
    // As above: the object's read loads it again and says where it is named.
  }
  return true;
}

// Moves through four stages: slices of text, objects with their assets, reference checks, then
// release of the document. Each call does one share and returns false until all are done; further
// calls just return true.
bool SceneReader::step() {
  if (done_) return true;
  if (reader_) {
    if (!readJson(file_, [&] { return reader_->read(kTextShare); })) return false;
    Json document = reader_->take();
    reader_.reset();
    begin(std::move(document));
    return false;
  }
  Json& objs = *objects_;
  if (root_ < objs.size()) {
    if (!aheadListed_) {
      aheadListed_ = true;
      // The next object is the back of the queue while a root is in progress, otherwise the next
      // root. Its children are left out because each gets its own listing when its turn comes.
      listAhead(ctx_ ? *pending_.back().json : objs[root_], false);
    }
    // Several steps may end here for one object. aheadListed_ keeps it from being listed again
    // until its assets are through.
    if (loadAhead()) return false;
    aheadListed_ = false;
    aheadSeen_.clear();
    DataLoader loader(engine_);
    if (!ctx_) {
      // The next root object.
      ctx_.emplace(
          ParseContext{&engine_.resources(), &engine_.layers(), file_, "", "", &refs_[root_], &engine_.types()});
      const Json& j = objs[root_];
      auto def = loader.parseObject(j, *ctx_, "", "Object" + std::to_string(root_), 1, &pending_);
      read_.push_back({def.get(), nullptr});
      scene_->roots.push_back(std::move(def));
      keepOnlyChildren(j);
    } else {
      // Taken out before parsing, because parseObject pushes this object's children onto the same
      // vector.
      DataLoader::PendingObject next = std::move(pending_.back());
      pending_.pop_back();
      auto def = loader.parseObject(*next.json, *ctx_, next.parentPath, "Object" + std::to_string(next.index),
                                    next.depth, &pending_);
      read_.push_back({def.get(), next.parent});
      // Depth first: for children A and B, where A has A1, the order is A, A1, B. Each parent thus
      // receives its children in file order.
      next.parent->children.push_back(std::move(def));
      keepOnlyChildren(*next.json);
    }
    if (pending_.empty()) finishRoot();
    return false;
  }
  // Once every object exists, the references of one root object per step.
  if (checked_ < refs_.size()) {
    // A path with a leading slash may name any root, even a later one, so this waits until all are
    // read.
    checkReferences(refs_[checked_], *scene_->roots[checked_], &scene_->roots);
    objs[checked_] = nullptr;  // what was left of its value
    ++checked_;
    return false;
  }
  document_ = nullptr;
  done_ = true;
  return true;
}

}  // namespace eng
