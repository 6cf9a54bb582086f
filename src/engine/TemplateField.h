#pragma once
// Object-template fields of components ("xDead": "Prefabs/XDead") are
// written as the template's resource path, or null for none. The template is
// read when the data file naming it is read, so a missing or broken template
// refuses that file, and a template that names itself is refused as one that
// contains itself.
#include <memory>
#include <string>

#include "engine/ObjectDef.h"
#include "engine/TypeRegistry.h"

namespace eng {

template <>
struct FieldTraits<std::shared_ptr<const ObjectDef>> {
  static std::shared_ptr<const ObjectDef> parse(const Json& j, ParseContext& ctx);
  static std::string print(const std::shared_ptr<const ObjectDef>& d) { return d ? d->file : std::string("<none>"); }
};

}  // namespace eng
