#pragma once
// Type names for messages, as a reader would write them: "PlayerController"
// or "std::vector<int>", not the compiler's encoded form
// ("N6tapway16PlayerControllerE"). The game's own namespaces (eng::,
// tapway::, anonymous ones) are left out; the standard library's stay.
#include <string>
#include <typeinfo>

namespace eng {

std::string readableTypeName(const std::type_info& type);

template <class T>
std::string readableTypeName() {
  return readableTypeName(typeid(T));
}

}  // namespace eng
