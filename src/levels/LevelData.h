#pragma once
// A level's content as its level data text holds it: a name and the list of
// pieces to place, in order.
//
// Text form (names are case-sensitive):
//   {"Name": "Level12",
//    "ObjectsToSpawn": [{"PrefabType": "Level12", "PosX": 0, "PosY": 4.5, "PosZ": 0}, ...]}
// "PrefabType" is a member name of GameEnum::PrefabEnum or its number; a
// number that names no member stands for itself. Keys left out keep the
// values of a new record (no name, nothing to place; kind Level1 at the
// origin for a piece).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Object.h"
#include "levels/GameEnum.h"
#include "levels/SpawnType.h"

namespace tapway {

// The farthest a piece may be placed from the origin on any axis, in world
// units. Levels span a few hundred units; a coordinate past a million can
// only come from a damaged or mistyped text, and out there single-precision
// positions are 1/16 unit apart, too coarse for blocks to line up. A text
// with such a value is refused as a whole, before anything is placed.
inline constexpr double kMaxLevelCoordinate = 1e6;

// The most a level data text may hold. A level places a few pieces (each a
// whole stretch of blocks), so these are far above any real level; they stop
// a damaged or hostile text from filling memory and the physics tree with
// hundreds of thousands of clones. A text beyond either is refused whole.
inline constexpr std::size_t kMaxLevelEntries = 2000;
inline constexpr std::size_t kMaxLevelTextBytes = 1 << 20;

struct LevelData {
  std::string Name;
  std::vector<SpawnType> ObjectsToSpawn;

  // Appends a piece of kind `prefabEnum` at the world position of `newObj`:
  // how a level's data is assembled from pieces laid out in an editing scene.
  void AddNewPrefab(const eng::Object& newObj, GameEnum::PrefabEnum prefabEnum);

  // Decodes a level data text. Strict: anything but the form above - text
  // that is not JSON, a value of the wrong type, a kind name that is not
  // exactly a member name, a kind number outside 32 bits, a coordinate that
  // is not finite in single precision or lies beyond kMaxLevelCoordinate,
  // a key given twice, more than kMaxLevelEntries pieces or more than
  // kMaxLevelTextBytes of text, and any key not listed above - throws eng::DataError
  // whose message names the place ("ObjectsToSpawn[3].PosX: ..."). Unknown
  // keys are refused rather than skipped because a misspelt
  // "ObjectsToSpawn" would otherwise read as an empty level and leave the
  // runner in the void.
  static LevelData fromJson(std::string_view text);
  // The text form, kinds written by name (by number when they name no
  // member); fromJson reads it back to an equal record.
  std::string toJson() const;

  bool operator==(const LevelData&) const = default;
};

}  // namespace tapway
