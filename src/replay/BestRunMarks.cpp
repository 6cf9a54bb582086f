/*
 * Puts a play mark on the level map tile of each open level that has a best run kept as a `.tap`
 * file. refresh() compares tiles with files on start and on each activation; a mark that no longer
 * applies is hidden, not removed. readyAhead() can do the slow parts beforehand, the folder
 * listing in one call and the mark's definition in the next, and refresh() then uses that listing.
 */
#include "replay/BestRunMarks.h"

#include <cmath>
#include <filesystem>
#include <string>

#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "base/Log.h"
#include "engine/ObjectDef.h"
#include "engine/Resources.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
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
  // Level 1 serves only to find the folder; its file need not exist.
  const std::filesystem::path folder = ReplayRecorder::bestRunFile(engine(), 1).parent_path();
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return kept;
  // The error_code forms keep a disk failure from throwing: the loop ends and the levels found so
  // far are returned.
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string name = it->path().filename().string();
    if (!name.ends_with(".tap")) continue;
    // Drops the four characters of ".tap", so "12.tap" is parsed as "12"; names that give no level
    // number are skipped.
    if (const std::optional<int> n = names::levelNumber(std::string_view(name).substr(0, name.size() - 4))) kept.insert(*n);
  }
  return kept;
}

void BestRunMarks::refresh() {
  const LevelManager* levels = LevelManager::_instance.get();
  if (!levels) return;
  std::set<int> kept;
  // A listing made ahead counts only if no best run was written since; otherwise the folder is
  // read again.
  if (listed_ && listed_->written == ReplayRecorder::bestRunsWritten())
    kept = std::move(listed_->levels);
  else
    kept = keptLevels();
  // Each listing serves one refresh, and its set may have been moved from above.
  listed_.reset();
  // Open levels only: the lock covers a level not reached yet.
  const int reached = levels->clampToEntries(engine().store().getInt(keys::ValueMaxLevel));
  for (int n = 1; n <= static_cast<int>(levels->Level.size()); ++n) {
    eng::Object* entry = levels->entry(n);
    if (!entry) continue;
    eng::Object* shownMark = entry->findChild(kChildWatch);
    // With `reached` at 5 and runs kept for 3 and 7, tile 7 gets no mark.
    const bool shown = n <= reached && kept.contains(n) && n <= LevelRange::last(engine());
    if (shown && !shownMark) shownMark = addMark(*entry, n);
    if (shownMark && shownMark->activeSelf() != shown) shownMark->setActive(shown);
  }
}

bool BestRunMarks::readyAhead() {
  if (!listed_) {
    listed_ = Listing{keptLevels(), ReplayRecorder::bestRunsWritten()};
    // With no runs kept there is no mark to load, so the work is already done; otherwise false
    // asks for another call.
    return listed_->levels.empty();
  }
  // Into the resource cache; one that cannot be loaded is told of when a
  // mark is wanted (addMark).
  try {
    engine().resources().get<eng::ObjectDef>(mark);
  } catch (const std::exception&) {
  }
  return true;
}

eng::Object* BestRunMarks::addMark(eng::Object& entry, int level) {
  std::shared_ptr<const eng::ObjectDef> def;
  try {
    def = engine().resources().get<eng::ObjectDef>(mark);
  } catch (const std::exception& e) {
    base::log::error(std::string("no play mark on the level map: ") + e.what());
    return nullptr;
  }
  eng::Object* added = object().scene().instantiate(*def, std::nullopt, std::nullopt, &entry, /*cloneSuffix=*/false);
  added->setName(std::string(kChildWatch));
  // Sized to the tile (the last page's are smaller), in its bottom-left
  // corner.
  const auto* tile = entry.getComponent<eng::RectTransform>();
  if (auto* rect = added->getComponent<eng::RectTransform>(); rect && tile) {
    // A tile 200 wide with a share of 0.25 and an inset of 4 gives a side of 50, placed at 29, 29.
    const float side = std::round(tile->sizeDelta().x * markShare);
    rect->setSizeDelta({side, side});
    rect->setAnchoredPosition({side / 2 + markInset, side / 2 + markInset});
  }
  if (auto* button = added->getComponent<eng::Button>())
    for (eng::ClickBinding& b : button->onClick())
      if (b.operation == "WatchBestRun") b.argument = level;
  return added;
}

void BestRunMarks::describe(eng::TypeBuilder<BestRunMarks>& b) {
  b.field("mark", &BestRunMarks::mark);
  b.field("markShare", &BestRunMarks::markShare);
  b.field("markInset", &BestRunMarks::markInset);
}

}  // namespace tapway
