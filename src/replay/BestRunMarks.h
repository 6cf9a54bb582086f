#pragma once
// The play marks of the level map: an open level whose best run is kept
// (replays/Level<n>.tap) shows a small play button on its entry, which
// watches that run (ReplayPlayer::WatchBestRun). The marks are set again
// whenever the map shows, so a run kept since shows its mark on the way
// back.
#include <set>
#include <string_view>

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

namespace tapway {

class BestRunMarks : public eng::Component {
 public:
  static constexpr std::string_view kChildWatch = "Watch";  // on each level map entry

  void start() override;
  void onActiveChanged(bool active) override;

  // Sets every entry's mark from what the data folder holds now.
  void refresh();
  // The levels whose best run file is in the data folder.
  std::set<int> keptLevels() const;

  static void describe(eng::TypeBuilder<BestRunMarks>& b);
};

}  // namespace tapway
