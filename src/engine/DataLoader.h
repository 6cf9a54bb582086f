#pragma once
// Reads the project's own JSON data files into checked definitions.
//
// Template file (assets/<path>.json, loaded by resource path "Prefabs/X"):
//   {
//     "name": "Arrow",              object name (default: the file's base name)
//     "tag": "Right",               default "Untagged"
//     "layer": "Number",            a layer name from assets/Project.json, or 0..31
//     "active": true,
//     "position": [x, y, z],        local, world units ([x, y] is fine)
//     "rotation": 270,              z angle in degrees, or [x, y, z]
//     "scale": [x, y, z],           or one number for all three
//     "components": [ {"type": "BoxCollider2D", "size": [1, 1], "isTrigger": true}, ... ],
//     "children": [ { ...object... } ],
//     "template": "Prefabs/Other"   optional: this object is a clone of that
//                                   template, with the keys given here
//                                   overriding its root (components of a type
//                                   the root already has set fields on it;
//                                   others are added; children are appended)
//   }
// Scene file (assets/Scenes/<Name>.json): {"name": "Game", "objects": [ ...objects... ]}
//
// Component fields are set by their registered names (see each component's
// describe()). References to other objects are paths: relative to the root of
// the template or scene object they appear in ("Rig/Camera"), or from the
// scene's roots with a leading "/" ("/Canvas/Score"). Assets are resource
// paths ("Sprites/Block", "Sounds/diamond").
//
// Nesting is bounded, so that a damaged or hostile file cannot exhaust the
// stack while it is read or cloned: an object tree may be at most
// kMaxObjectDepth objects deep (a root with children with children... counts
// every level, including the levels a "template" brings in), and templates
// may name templates at most kMaxTemplateNesting deep. A file beyond either
// is refused with a DataError naming it, before its deeper levels are read.
//
// Anything malformed - bad JSON, an unknown key, component type or field, a
// wrong type, a dangling reference, a missing asset - is refused with a
// DataError that names the file, the object path and the field, before
// anything is built.
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/JsonText.h"
#include "engine/ObjectDef.h"
#include "engine/TypeRegistry.h"

namespace eng {

class Engine;

// The game's deepest object is three levels down; these leave room for any
// hand-made scene while staying far below what the stack can take.
inline constexpr int kMaxObjectDepth = 64;
inline constexpr int kMaxTemplateNesting = 16;

class DataLoader {
 public:
  explicit DataLoader(Engine& engine) : engine_(engine) {}

  std::shared_ptr<const ObjectDef> loadTemplate(const std::string& resourcePath);
  // Reads a template exactly as loadTemplate does and keeps, beside what it
  // builds, every object's and component's values as written
  // (ObjectDef::written, ComponentDef::written). Not cached: the templates
  // it names come from the cache and carry no values.
  std::shared_ptr<const ObjectDef> readTemplateWritten(const std::string& resourcePath);
  std::shared_ptr<const SceneDef> loadScene(const std::string& sceneName);

  // From text already in memory; `file` names it in errors.
  std::shared_ptr<const ObjectDef> parseTemplate(const std::string& text, const std::string& file);
  std::shared_ptr<const SceneDef> parseScene(const std::string& text, const std::string& file);

 private:
  std::shared_ptr<const ObjectDef> readTemplate(const std::string& resourcePath, bool keepWritten);
  std::shared_ptr<const ObjectDef> parseTemplateJson(const Json& j, const std::string& file);
  friend class SceneReader;
  // An object whose parent is read and who waits its turn.
  struct PendingObject {
    const Json* json;
    ObjectDef* parent;
    std::string parentPath;
    std::size_t index;  // among the parent's children
    int depth;
  };
  // `depth` is 1 for a file's root object. With `later`, the children are
  // not read but left there (last child first) for the caller.
  std::shared_ptr<ObjectDef> parseObject(const Json& j, ParseContext& ctx, const std::string& parentPath,
                                         const std::string& defaultName, int depth,
                                         std::vector<PendingObject>* later = nullptr);
  Engine& engine_;
  // The document being read, while its values are kept.
  std::shared_ptr<const Json> written_;
};

// The assets an object's components name (for `withChildren`, its
// children's too), in the order reading it loads them, its "template"
// first. What is not a component type, a field or a path is left to the
// read to refuse.
void listAssets(const Json& object, const TypeRegistry& types, bool withChildren, std::vector<AssetNeed>& out);

// A scene file read a share at a time, so that loading a big scene can be
// spread over frames: the JSON text a slice at a time, then one object per
// step, each object's assets first, one per step (a template's own assets
// before it). loadScene and parseScene are this read to the end: the same
// definitions, checks and errors.
class SceneReader {
 public:
  // Throws DataError when there is no scene of that name.
  SceneReader(Engine& engine, const std::string& sceneName);
  SceneReader(Engine& engine, std::string text, std::string file);
  SceneReader(const SceneReader&) = delete;
  SceneReader& operator=(const SceneReader&) = delete;

  // One share more: a slice of the text, one object, or the checks of one
  // root object. True once the scene is read (then take() hands it over).
  // Throws DataError as loadScene does.
  bool step();
  std::shared_ptr<const SceneDef> take() { return std::move(scene_); }

 private:
  void begin(Json&& document);
  void finishRoot();
  // Lists what `object` names that is not loaded yet ahead of the rest.
  void listAhead(const Json& object, bool withChildren);
  // Loads the next asset ahead (or lists a template's own ahead of it);
  // false when none is left.
  bool loadAhead();

  Engine& engine_;
  std::string text_;
  std::string file_;
  std::optional<JsonTextReader> reader_;
  Json document_;
  Json* objects_ = nullptr;
  std::shared_ptr<SceneDef> scene_;
  std::vector<std::vector<std::pair<std::string, std::string>>> refs_;
  std::optional<ParseContext> ctx_;  // of the root object being read
  std::size_t root_ = 0;
  std::size_t checked_ = 0;
  std::vector<DataLoader::PendingObject> pending_;
  // The current root's objects as read (parents first), for their heights.
  std::vector<std::pair<ObjectDef*, ObjectDef*>> read_;
  // The assets the next object names, to load before it is read; a
  // template is opened (its own assets listed before it) once.
  struct Ahead {
    AssetNeed need;
    bool opened = false;
  };
  std::deque<Ahead> ahead_;
  std::set<std::pair<std::type_index, std::string>> aheadSeen_;
  bool aheadListed_ = false;
  bool done_ = false;
};

}  // namespace eng
