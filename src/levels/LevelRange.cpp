#include "levels/LevelRange.h"

#include <algorithm>
#include <charconv>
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
  // Only an out-of-range value asks, so a walk up from level 1 is cheap
  // enough (one file lookup per level).
  int n = 0;
  while (exists(engine, n + 1)) ++n;
  return n;
}

int LevelRange::clampNumber(eng::Engine& engine, int n) {
  if (n <= 1) return 1;
  if (exists(engine, n)) return n;
  return std::max(1, last(engine));
}

int LevelRange::clampIndex(eng::Engine& engine, int i) { return clampNumber(engine, saturatingAdd(i, 1)) - 1; }

std::optional<int> LevelRange::of(eng::Engine& engine, const eng::Object& root) {
  const std::string& name = root.name();
  const std::string_view prefix = names::kLevelStringPrefix;
  if (!name.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = std::string_view(name).substr(prefix.size());
  // Exactly the level string of a number: digits, no sign, no leading zero.
  if (digits.empty() || digits.front() == '0') return std::nullopt;
  int n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return std::nullopt;
  if (!exists(engine, n)) return std::nullopt;
  return n;
}

}  // namespace tapway
