#pragma once
// The player's own statistics, per level: attempts, deaths, finishes, the
// best diamonds and the best time of a run to the finish, the time played,
// and where the recent deaths happened. They live in the store's records
// (one record per level, "Level" + n), never among its keys, so the game's
// own data reads exactly as it did; a record is written to disk by the same
// save as the progress it goes with, so the two never part.
//
// Time is game time in physics steps (50 a second), counted by the runner:
// a paused game, a slow machine or a replay's pace never changes it.
//
// Where deaths happened is kept as the kMaxSpots most recent positions of
// the level, in quarter units: a level's hazards are few and fixed, so a
// short window shows the spot that beats the player now, and one mastered
// fades out after kMaxSpots later deaths. A record stays under about 1 KB.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace eng {
class Store;
}

namespace tapway {

struct LevelStats {
  // A death position, in units of kSpotUnit world units.
  struct Spot {
    std::int32_t x = 0, y = 0;
    bool operator==(const Spot&) const = default;
  };

  int attempts = 0;      // runs begun at the level's start block
  int deaths = 0;
  int finishes = 0;      // runs that reached the finish
  int bestDiamonds = 0;  // most diamonds of a run to the finish
  int bestSteps = 0;     // fewest steps from the start block to the finish; 0 before a finish
  std::int64_t steps = 0;  // steps played in the level, every run
  std::vector<Spot> spots;  // the recent deaths, oldest first, at most kMaxSpots

  bool operator==(const LevelStats&) const = default;
};

// A cell of the heat map: a tile's centre (world units) and the recent
// deaths on it.
struct HeatCell {
  eng::Vec2 centre;
  int deaths = 0;
};

class Statistics {
 public:
  static constexpr std::size_t kMaxSpots = 64;
  static constexpr float kSpotUnit = 0.25f;  // world units
  static constexpr int kStepsPerSecond = 50;
  static constexpr std::string_view kCsvName = "statistics.csv";

  // The record name of level n ("Level12").
  static std::string recordName(int level);

  // What the store holds for level n; zeros for a level never played or a
  // record that cannot be read.
  static LevelStats read(const eng::Store& store, int level);

  // One event each, set in the store (saved with the next save, the one the
  // progress of the same moment goes with). Levels below 1 are ignored.
  static void attempt(eng::Store& store, int level);
  static void death(eng::Store& store, int level, eng::Vec3 at, int steps);
  static void finish(eng::Store& store, int level, int diamonds, int steps);
  // A run left unfinished (the level map, the title, a quit): its time.
  static void played(eng::Store& store, int level, int steps);

  // The recent deaths grouped by tile, most deaths first (then by position).
  static std::vector<HeatCell> heatCells(const LevelStats& stats);

  // The record's text and back; a text that cannot be read gives zeros.
  static std::string encode(const LevelStats& stats);
  static LevelStats decode(std::string_view text);

  // Sums over levels 1 to `lastLevel`.
  struct Totals {
    int levelsPlayed = 0;
    int attempts = 0, deaths = 0, finishes = 0;
    std::int64_t steps = 0;
  };
  static Totals totals(const eng::Store& store, int lastLevel);

  // One line per level played (1 to `lastLevel`) under a header line;
  // times in seconds.
  static std::string csv(const eng::Store& store, int lastLevel);
  // Writes csv() into `folder` as kCsvName, whole or not at all: a new file
  // under a temporary name, then renamed over the old one.
  static bool exportCsv(const eng::Store& store, int lastLevel, const std::filesystem::path& folder,
                        std::string* why);
};

}  // namespace tapway
