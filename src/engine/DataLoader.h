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
#include <memory>
#include <string>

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
  // `depth` is 1 for a file's root object.
  std::shared_ptr<ObjectDef> parseObject(const Json& j, ParseContext& ctx, const std::string& parentPath,
                                         const std::string& defaultName, int depth);
  Engine& engine_;
  // The document being read, while its values are kept.
  std::shared_ptr<const Json> written_;
};

}  // namespace eng
