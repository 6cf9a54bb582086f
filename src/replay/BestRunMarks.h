#pragma once
// The play marks of the level map: an open level whose best run is kept
// (replays/Level<n>.tap) shows a small play button on its entry, which
// watches that run (ReplayPlayer::WatchBestRun). The marks are set again
// whenever the map shows, so a run kept since shows its mark on the way
// back. A mark is cloned from its template the first time its entry needs
// one, so the map holds none for the many levels without a kept run.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/Component.h"
#include "engine/ReadiesAhead.h"
#include "engine/TypeRegistry.h"

namespace tapway {

class BestRunMarks : public eng::Component, public eng::ReadiesAhead {
 public:
  static constexpr std::string_view kChildWatch = "Watch";  // the mark's name on its entry

  // The mark's template (a button bound to WatchBestRun), loaded the first
  // time a mark is wanted: a map without kept runs never needs it.
  std::string mark = "Prefabs/WatchMark";
  float markShare = 0.36f;  // of the tile's side: the mark's side
  float markInset = 4;      // from the tile's corner to the mark's (logical pixels)

  void start() override;
  void onActiveChanged(bool active) override;

  // Sets every entry's mark from what the data folder holds now.
  void refresh();
  // The levels whose best run file is in the data folder.
  std::set<int> keptLevels() const;
  // Readies the first refresh while the scene is built ahead (before it
  // wakes), a piece a call; true once done. It lists the kept runs, then,
  // when there are any, loads the mark's template. The first refresh takes
  // that listing unless a best run was written since (then it lists the
  // folder again): the marks are the same either way.
  bool readyAhead() override;

  static void describe(eng::TypeBuilder<BestRunMarks>& b);

 private:
  eng::Object* addMark(eng::Object& entry, int level);

  struct Listing {
    std::set<int> levels;
    std::uint64_t written = 0;  // ReplayRecorder::bestRunsWritten() when listed
  };
  std::optional<Listing> listed_;
};

}  // namespace tapway
