#include "levels/LevelRange.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <mutex>
#include <string>

#include "core/Saturating.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/Resources.h"

namespace tapway {

bool LevelRange::exists(eng::Engine& engine, int n) {
  if (n < 1) return false;
  const std::string path = names::levelDataPath(names::levelString(n));
  const eng::Resources& resources = engine.resources();
  return resources.exists(path, ".json") || resources.exists(path, ".txt");
}

int LevelRange::last(eng::Engine& engine) {
  // Found once for the assets folder in use and again only when the game
  // runs on another one; engines on other threads (the level validator's)
  // share it. No levels found is never kept: the web page's level files
  // arrive after its first frame.
  static std::mutex mutex;
  static std::filesystem::path root;
  static int known = -1;
  std::lock_guard lock(mutex);
  if (known <= 0 || root != engine.resources().root()) {
    // The levels run without a gap, so the last is found by doubling, then
    // halving: some 16 lookups for the game's 145 levels, not 146.
    constexpr int kMost = std::numeric_limits<int>::max();
    int n = 0, past = 1;
    while (n < kMost && exists(engine, past)) {
      n = past;
      past = past > kMost / 2 ? kMost : past * 2;
    }
    while (past - n > 1) {
      const int mid = n + (past - n) / 2;
      (exists(engine, mid) ? n : past) = mid;
    }
    root = engine.resources().root();
    known = n;
  }
  return known;
}

int LevelRange::clampNumber(eng::Engine& engine, int n) {
  if (n <= 1) return 1;
  if (exists(engine, n)) return n;
  return std::max(1, last(engine));
}

int LevelRange::clampIndex(eng::Engine& engine, int i) { return clampNumber(engine, saturatingAdd(i, 1)) - 1; }

std::optional<int> LevelRange::of(eng::Engine& engine, const eng::Object& root) {
  const std::optional<int> n = names::levelNumber(root.name());
  if (!n || !exists(engine, *n)) return std::nullopt;
  return n;
}

}  // namespace tapway
