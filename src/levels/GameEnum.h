#pragma once
// The two level enumerations shared by level data, level pieces and editing
// tools. Values are 32-bit; a level data text may name a kind by its member
// name or by its number.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tapway {

struct GameEnum {
  enum class WorldEnum : std::int32_t { Level1 = 0, Level2 = 1, Level3 = 2 };

  // Kinds of level piece template: member k is "Level" followed by k + 1,
  // and its template is "Prefabs/Level<k + 1>".
  enum class PrefabEnum : std::int32_t {
    Level1 = 0,
    Level2,
    Level3,
    Level4,
    Level5,
    Level6,
    Level7,
    Level8,
    Level9,
    Level10,
    Level11,
    Level12,
    Level13,
    Level14,
    Level15,
    Level16,
    Level17,
    Level18,
    Level19,
    Level20,
    Level21,
    Level22,
    Level23,
    Level24,
    Level25,
    Level26,
    Level27,
    Level28,
    Level29,
    Level30,
    Level31,
    Level32,
    Level33,
    Level34,
    Level35,
    Level36,
    Level37,
    Level38,
    Level39,
    Level40,
    Level41,
    Level42,
    Level43,
    Level44,
    Level45,
    Level46,
    Level47,
    Level48,
    Level49,
    Level50,
    Level51,
    Level52,
    Level53,
    Level54,
    Level55,
    Level56,
    Level57,
    Level58,
    Level59,
    Level60,
    Level61,
    Level62,
    Level63,
    Level64,
    Level65,
    Level66,
    Level67,
    Level68,
    Level69,
    Level70,
    Level71,
    Level72,
    Level73,
    Level74,
    Level75,
    Level76,
    Level77,
    Level78,
    Level79,
    Level80,
    Level81,
    Level82,
    Level83,
    Level84,
    Level85,
    Level86,
    Level87,
    Level88,
    Level89,
    Level90,
    Level91,
    Level92,
    Level93,
    Level94,
    Level95,
    Level96,
    Level97,
    Level98,
    Level99,
    Level100,
    Level101,
    Level102,
    Level103,
    Level104,
    Level105,
    Level106,
    Level107,
    Level108,
    Level109,
    Level110,
    Level111,
    Level112,
    Level113,
    Level114,
    Level115,
    Level116,
    Level117,
    Level118,
    Level119,
    Level120,
    Level121,
    Level122,
    Level123,
    Level124,
    Level125,
    Level126,
    Level127,
    Level128,
    Level129,
    Level130,
    Level131,
    Level132,
    Level133,
    Level134,
    Level135,
    Level136,
    Level137,
    Level138,
    Level139,
    Level140,
    Level141,
    Level142,
    Level143,
    Level144,
    Level145,
  };
};

inline constexpr int kWorldCount = 3;
inline constexpr int kPrefabKindCount = 145;
static_assert(static_cast<int>(GameEnum::PrefabEnum::Level145) == kPrefabKindCount - 1);

// Member names in value order (name i belongs to value i), built from the
// rule rather than typed out. Field data of components (`LevelInfo`) reads a
// kind written by name through these.
inline const std::vector<std::string>& enumNames(GameEnum::WorldEnum) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    for (int k = 0; k < kWorldCount; ++k) v.push_back("Level" + std::to_string(k + 1));
    return v;
  }();
  return names;
}
inline const std::vector<std::string>& enumNames(GameEnum::PrefabEnum) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> v;
    v.reserve(kPrefabKindCount);
    for (int k = 0; k < kPrefabKindCount; ++k) v.push_back("Level" + std::to_string(k + 1));
    return v;
  }();
  return names;
}

// The text of a kind: its member name ("Level12" for 11), or the decimal
// number for a value that names no member ("200", "-1").
inline std::string prefabKindText(GameEnum::PrefabEnum kind) {
  const int v = static_cast<int>(kind);
  if (v >= 0 && v < kPrefabKindCount) return enumNames(kind)[static_cast<std::size_t>(v)];
  return std::to_string(v);
}

// The member whose name is exactly `name` (case-sensitive), if any.
// Read straight from the naming rule (no table scan): "Level" then k + 1 in
// decimal without leading zeros, so "Level012" and "level12" name nothing.
inline std::optional<GameEnum::PrefabEnum> prefabKindFromName(std::string_view name) {
  constexpr std::string_view prefix = "Level";
  if (name.size() <= prefix.size() || name.size() > prefix.size() + 3 || name.substr(0, prefix.size()) != prefix)
    return std::nullopt;
  std::string_view digits = name.substr(prefix.size());
  if (digits.front() == '0') return std::nullopt;
  int n = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  if (n < 1 || n > kPrefabKindCount) return std::nullopt;
  return static_cast<GameEnum::PrefabEnum>(n - 1);
}

}  // namespace tapway
