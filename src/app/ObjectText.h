#pragma once
// Scene objects as the scenario runner prints them.
#include <string>
#include <string_view>

namespace eng {
class Object;
}

namespace tapway {

// One line: "object <path> active=<bool> position=(x, y, z) rotationZ=<deg>",
// then what the object shows: ` text="..."` for a text label, and
// ` orthographicSize=<n> background=RGBA(...)` for a camera. A self-active
// object under an inactive parent adds ` activeInHierarchy=false`.
std::string describeObject(const eng::Object& object);

// The printed value of a registered field, named "Component.field"
// ("Rigidbody2D.velocity"). Throws std::runtime_error naming what is missing
// (the component, or the field with the ones the type has).
std::string fieldText(const eng::Object& object, std::string_view componentDotField);

// A text in double quotes, with quotes, backslashes and line breaks escaped.
std::string quotedText(std::string_view text);

// The object's path as a scenario would write it: in quotes when it holds
// a blank ("/Main Camera").
std::string pathText(const eng::Object& object);

}  // namespace tapway
