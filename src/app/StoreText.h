#pragma once
// Store values as the scenario runner prints them: whole numbers in decimal,
// floats in the shortest text that reads back as the same float, strings as
// they are, a key the game keeps a 3-vector in ("PosFlag") as "(x, y, z)",
// and "<none>" for a missing key.
#include <string>
#include <string_view>

#include "engine/store/Store.h"

namespace tapway {

inline constexpr std::string_view kNoValue = "<none>";

std::string storeValueText(const eng::StoreValue& v);
// The printed value of `key` (decoded when it is a vector key), "<none>"
// when missing.
std::string storeKeyText(const eng::Store& store, std::string_view key);
// A key holding the Base64 text of a 3-vector, as the game reads it:
// "(x, y, z)"; "<none>" when missing. A value that is no vector reads as
// (0, 0, 0), and the codec logs why, exactly as in the game.
std::string storeVectorText(const eng::Store& store, std::string_view key);

}  // namespace tapway
