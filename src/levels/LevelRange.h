#pragma once
// The levels this game holds. Level n (numbered from 1) exists when its
// level data text does ("Levels/Level1/Level" + n); the levels run from 1 to
// last() without a gap. A level is built under the name of its level string
// ("Level12"), so the root of the pieces the runner meets names the level
// it plays.
//
// Numbers and indexes read back from the store may hold anything another
// version, a damaged file or an edit put there; each reader brings them to
// the nearest level that exists, and the stored value stays as it is until
// the game itself writes a valid one.
#include <optional>

namespace eng {
class Engine;
class Object;
}  // namespace eng

namespace tapway {

class LevelRange {
 public:
  static bool exists(eng::Engine& engine, int n);
  // The number of the last level; 0 when the game holds none. Found once
  // for each assets folder: levels added to a folder while the game runs on
  // it are not seen.
  static int last(eng::Engine& engine);
  // Level number n brought into 1 ... last() (1 when there is none).
  static int clampNumber(eng::Engine& engine, int n);
  // Level index i (number − 1) brought into 0 ... last() − 1.
  static int clampIndex(eng::Engine& engine, int i);
  // The level whose built root `root` is ("Level12" gives 12), when that
  // level exists; nullopt for anything else.
  static std::optional<int> of(eng::Engine& engine, const eng::Object& root);
};

}  // namespace tapway
