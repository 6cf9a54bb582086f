#include "replay/BestRunMarks.h"

#include <charconv>
#include <filesystem>
#include <string>

#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/store/Store.h"
#include "levels/LevelManager.h"
#include "levels/LevelRange.h"
#include "replay/ReplayRecorder.h"

namespace tapway {

void BestRunMarks::start() { refresh(); }

void BestRunMarks::onActiveChanged(bool active) {
  if (active) refresh();
}

std::set<int> BestRunMarks::keptLevels() const {
  std::set<int> kept;
  const std::filesystem::path folder = ReplayRecorder::bestRunFile(engine(), 1).parent_path();
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return kept;
  const std::string prefix(names::kLevelStringPrefix);
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
        !name.ends_with(".tap"))
      continue;
    int n = 0;
    const char* first = name.data() + prefix.size();
    const char* last = name.data() + name.size() - 4;
    if (auto [p, err] = std::from_chars(first, last, n); err == std::errc() && p == last && n >= 1 &&
                                                         names::levelString(n) + ".tap" == name)
      kept.insert(n);
  }
  return kept;
}

void BestRunMarks::refresh() {
  const LevelManager* levels = LevelManager::_instance.get();
  if (!levels) return;
  const std::set<int> kept = keptLevels();
  // Open levels only: the lock covers a level not reached yet.
  const int reached = levels->clampToEntries(engine().store().getInt(keys::ValueMaxLevel));
  for (int n = 1; n <= static_cast<int>(levels->Level.size()); ++n) {
    eng::Object* entry = levels->entry(n);
    eng::Object* mark = entry ? entry->findChild(kChildWatch) : nullptr;
    if (!mark) continue;
    const bool shown = n <= reached && kept.contains(n) && LevelRange::exists(engine(), n);
    if (mark->activeSelf() != shown) mark->setActive(shown);
  }
}

void BestRunMarks::describe(eng::TypeBuilder<BestRunMarks>&) {}

}  // namespace tapway
