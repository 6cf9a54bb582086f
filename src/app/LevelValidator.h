#pragma once
// Proves the levels playable: each level is played headless from its start
// block by the play-testing bot, and the run is held to the rules a player
// relies on. For every tap the validator also finds its window, the frames
// in which that tap still works, by replaying the moments around it: the run
// is forked at the frame the block comes into the runner's view and each
// copy taps on another frame (forked copies are exact snapshots of the game,
// so the runs before a tap are played once).
//
// The rules (a level that breaks one fails):
// - the level finishes: the runner passes the finish and runs on onto the
//   next level's start block (the last level: into the stop marker);
// - every diamond of the level is collected in that one run;
// - no tap is needed where none can work: the runner never dies with
//   nothing ahead to tap for;
// - a level string builds the next level (and only it) before the finish;
//   the last level builds none;
// - the runner never leaves the level's tiles (one tile of margin);
// - no tap window is narrower than kMinWindow frames and two taps in a row
//   are at least kMinGap frames apart;
// - the view never has both turns armed at once (a forward turn still armed
//   when a reverse marker arms the other), and the purple rush never runs
//   under the finish's slow-down (a Pink marker before a Violet one);
// - along the levels, windows narrow gently: a level's narrowest window is
//   at most kMaxNarrowing frames below the narrowest of the ten levels
//   before it.
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace tapway {

struct LevelValidatorOptions {
  std::filesystem::path assets;
  std::uint64_t seed = 1;
  int first = 1;
  int last = 0;           // 0: every level that has data, counted from `first`
  int jobs = 8;           // window searches running side by side
  bool listTaps = false;  // a line per tap: frame, block, window
};

struct TapRecord {
  int frame = 0;  // frames since the level was loaded, when the bot tapped
  bool jump = false;
  float x = 0, y = 0;       // the block
  int window = -1;          // frames in which this tap works; -1 when unknown
  int early = 0, late = 0;  // the window's ends, in frames from the bot's tap
};

struct LevelReport {
  int level = 0;
  bool finished = false;
  int frames = 0;  // from loading the level to reaching the next start block
  int diamonds = 0;
  int collected = 0;
  std::vector<TapRecord> taps;
  int narrowest = -1;  // frames; -1 with no taps
  int narrowestTap = -1;
  int closest = -1;     // frames between two taps in a row; -1 with fewer than two
  int closestTap = -1;  // the first of the pair
  std::vector<std::string> problems;

  int jumps() const;
  bool ok() const { return problems.empty(); }
};

class LevelValidator {
 public:
  static constexpr int kMinWindow = 6;  // 100 ms at 60 Hz
  static constexpr int kMinGap = 10;
  static constexpr int kMaxNarrowing = 3;  // frames, against the ten levels before
  static constexpr int kSteadyLevels = 10;

  explicit LevelValidator(LevelValidatorOptions options);

  // The number of the last level that has data (levels count from 1).
  int lastLevel() const;

  // Plays one level.
  LevelReport validate(int level) const;

  // Plays options.first to options.last (or the last level), printing a line
  // per level and a summary; adds the rules between levels.
  std::vector<LevelReport> validateAll(std::ostream& out) const;

  // The rule between levels, on reports in level order.
  static void checkNarrowing(std::vector<LevelReport>& reports);

 private:
  LevelValidatorOptions o_;
  int last_ = 0;  // levels with data on disk, counted at construction
};

// One line per level, the form the plot reads:
// "Level12: ok, 24.30 s, 14 taps, 4 jumps, 9/9 diamonds, narrowest 17 frames (tap 6), closest 41 frames (taps 3-4)"
std::string reportLine(const LevelReport& r);

}  // namespace tapway
