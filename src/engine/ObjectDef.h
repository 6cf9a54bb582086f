#pragma once
// Parsed, checked definitions of objects: what a template or a scene file
// holds once it has been read. Cloning a definition cannot fail on bad data,
// because everything was checked when the file was read.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/TypeRegistry.h"

namespace eng {

struct ComponentDef {
  const TypeInfo* type = nullptr;
  std::vector<Applier> fields;
  // The component as written ({"type": ..., field: value, ...}), kept only
  // when the file was read with its values (see ObjectDef::written).
  std::shared_ptr<const Json> written;
};

struct ObjectDef {
  std::string file;  // resource path it was read from
  std::string name;
  std::string tag = "Untagged";
  int layer = 0;
  bool active = true;
  Vec3 position;
  Quat rotation;
  std::optional<Vec3> euler;  // when the rotation was written as angles
  Vec3 scale{1, 1, 1};
  std::vector<ComponentDef> components;
  std::vector<std::shared_ptr<const ObjectDef>> children;

  // A nested template instance: `base` is cloned, then this definition's
  // values override its root (only those present in the data), its
  // components are added (or, for a type the root already has, their fields
  // set on it) and its children appended.
  std::shared_ptr<const ObjectDef> base;
  struct Overrides {
    bool name = false, tag = false, layer = false, active = false, position = false, rotation = false, scale = false;
  } overrides;

  // The object as written in its file, its children and components
  // included, for what must know a file's data rather than build from it
  // (the data a replay was recorded on). Kept only by
  // DataLoader::readTemplateWritten, null otherwise; it shares the file's
  // parsed document, so keeping it costs no copy. Template references are
  // `base->file`.
  std::shared_ptr<const Json> written;

  // Levels of objects in the tree this definition clones (1 for an object
  // without children), counting the levels its base brings in.
  int height = 1;
};

// A scene file: its root objects, in order.
struct SceneDef {
  std::string name;
  std::string file;
  std::vector<std::shared_ptr<const ObjectDef>> roots;
};

}  // namespace eng
