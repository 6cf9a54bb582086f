/*
 * Turns a scene object into one line of text, or looks up one of its registered fields by name and
 * prints that. Label texts always go through the quoting, paths only when they hold a space, tab
 * or quote. The field lookup walks the object's components and their type information, which also
 * supplies the names listed in its errors.
 */
#include "app/ObjectText.h"

#include <stdexcept>

#include "engine/Object.h"
#include "engine/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/ui/Graphic.h"

namespace tapway {

std::string quotedText(std::string_view text) {
  std::string s = "\"";
  for (char c : text) {
    switch (c) {
      case '"': s += "\\\""; break;
      // Escaping the backslash itself keeps a text holding a backslash and an n distinct from one
      // holding a line break.
      case '\\': s += "\\\\"; break;
      case '\n': s += "\\n"; break;
      case '\r': s += "\\r"; break;
      case '\t': s += "\\t"; break;
      default: s += c;
    }
  }
  return s + "\"";
}

std::string pathText(const eng::Object& o) {
  std::string p = o.path();
  return p.find_first_of(" \t\"") == std::string::npos ? p : quotedText(p);
}

std::string describeObject(const eng::Object& o) {
  std::string s = "object " + pathText(o);
  s += std::string(" active=") + (o.activeSelf() ? "true" : "false");
  if (o.activeSelf() && !o.activeInHierarchy()) s += " activeInHierarchy=false";
  s += " position=" + eng::FieldTraits<eng::Vec3>::print(o.position());
  s += " rotationZ=" + eng::printFloat(o.eulerAngles().z);
  if (auto* text = o.getComponent<eng::Text>()) s += " text=" + quotedText(text->text());
  if (auto* cam = o.getComponent<eng::Camera>()) {
    s += " orthographicSize=" + eng::printFloat(cam->orthographicSize());
    s += " background=" + eng::FieldTraits<eng::Color>::print(cam->backgroundColor());
  }
  return s;
}

std::string fieldText(const eng::Object& o, std::string_view spec) {
  // The first dot splits the name: in "Rigidbody2D.velocity" it is at index 11, and any later dot
  // stays in the field name. A missing, leading or trailing dot is refused, so both parts are
  // non-empty below.
  const auto dot = spec.find('.');
  if (dot == std::string_view::npos || dot == 0 || dot + 1 == spec.size())
    throw std::runtime_error("expected Component.field, got \"" + std::string(spec) + "\"");
  const std::string_view typeName = spec.substr(0, dot);
  const std::string_view fieldName = spec.substr(dot + 1);
  std::string present;
  // The first component of the named type settles the call by returning or throwing; a second one
  // of that type is not looked at.
  for (const auto& c : o.components()) {
    const eng::TypeInfo& t = c->type();
    if (t.name != typeName) {
      present += (present.empty() ? "" : ", ") + t.name;
      continue;
    }
    if (const eng::FieldInfo* f = t.findField(fieldName)) return f->print(*c);
    std::string fields;
    for (const auto& f : t.fields) fields += (fields.empty() ? "" : ", ") + f.name;
    throw std::runtime_error(t.name + " has no field \"" + std::string(fieldName) +
                             "\" (its fields: " + (fields.empty() ? "none" : fields) + ")");
  }
  throw std::runtime_error(o.path() + " has no " + std::string(typeName) +
                           " component (it has: " + (present.empty() ? "none" : present) + ")");
}

}  // namespace tapway
