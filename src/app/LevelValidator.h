#pragma once
// Proves the levels playable and measures how hard they are. Each level is
// played headless from its start block by the play-testing bot; for every
// tap, a tap on each frame around the bot's is tried (TapWindowSearch), so
// the validator knows the tap's survival window (the frames in which it
// keeps the runner going) and its diamond window (those in which it also
// keeps every diamond the bot's tap keeps). From those it plays the model
// of a human player (HumanModel) many times per skill: each run draws every
// tap's timing error, counted from the moment the runner reaches the block,
// and looks up what a tap on that frame does. That table assumes each tap
// starts from where the bot's own taps left the runner; with modelPlays set
// the model also plays the level itself that many times per skill, closed
// loop (an early turn leaves the runner off its lane for the next one), and
// the report carries both figures.
//
// The rules (a level that breaks one fails):
// - the level holds a finish, and finishes: the runner passes the finish and
//   runs on onto the next level's start block (the last level: into the
//   stop marker);
// - every diamond of the level is collected in that one run;
// - no tap is needed where none can work: the runner never dies with
//   nothing ahead to tap for;
// - a level string builds the next level (and only it) before the finish;
//   the last level builds none;
// - the runner never leaves the level's tiles (one tile of margin);
// - every tap's survival window is at least kMinSurvival display frames and
//   its diamond window at least kMinDiamond, neither window has a hole (a
//   frame inside it where the tap does not work), and two taps in a row are
//   at least kMinGap frames apart;
// - the view never has both turns armed at once (a forward turn still armed
//   when a reverse marker arms the other), and the purple rush never runs
//   under the finish's slow-down (a Pink marker before a Violet one);
// - along the levels, windows narrow gently: a level's narrowest survival
//   window is at most kMaxNarrowing frames below the narrowest of the ten
//   levels before it.
#include <sys/types.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace tapway {

struct HumanSkill;

struct LevelValidatorOptions {
  std::filesystem::path assets;
  std::uint64_t seed = 1;
  int first = 1;
  int last = 0;           // 0: every level that has data, counted from `first`
  int jobs = 4;           // copies of one level's run side by side
  int workers = 1;        // levels validated side by side (validateAll)
  int modelRuns = 4000;   // runs of the human model per skill and level
  int modelPlays = 0;     // runs per skill of the model playing the level itself
  bool listTaps = false;  // a line per tap: frame, block, windows
  // Starts a worker for validateAll (fork's contract; null: fork itself).
  // When none starts, the levels are validated here, one at a time.
  pid_t (*spawnWorker)() = nullptr;
};

// A window in display frames, counted from the bot's tap (negative: earlier).
struct TapWindow {
  int first = 0, last = -1;  // empty when last < first
  std::vector<int> holes;    // frames between first and last where the tap does not work
  int width() const { return last >= first ? last - first + 1 : 0; }
};

struct TapRecord {
  int frame = 0;  // frames since the level was loaded, when the bot tapped
  bool jump = false;
  float x = 0, y = 0;  // the block
  bool measured = false;
  TapWindow survival;
  TapWindow diamond;
  // What a tap on each frame does, from frame `from` (bot-relative):
  // 0 kills, 1 lives, 2 lives with every diamond.
  int from = 0;
  std::vector<std::uint8_t> outcome;
};

// The human model's figures for one skill, in percent of its runs.
struct SkillSuccess {
  double finish = 0;
  double allDiamonds = 0;
};

struct LevelReport {
  int level = 0;
  bool finished = false;
  int frames = 0;  // from loading the level to reaching the next start block
  int diamonds = 0;
  int collected = 0;
  double tiles = 0;  // distance run, start block to finish
  std::vector<TapRecord> taps;
  int narrowest = -1;  // survival window, frames; -1 with no taps
  int narrowestTap = -1;
  int narrowestDiamond = -1;
  int narrowestDiamondTap = -1;
  int closest = -1;     // frames between two taps in a row; -1 with fewer than two
  int closestTap = -1;  // the first of the pair
  std::array<SkillSuccess, 3> success{};  // beginner, regular, expert
  int playedRuns = 0;                     // per skill; 0: the model did not play
  std::array<SkillSuccess, 3> played{};   // the model playing the level itself
  std::vector<std::string> problems;

  int jumps() const;
  double seconds() const { return frames / 60.0; }
  double tapRate() const;  // taps per second of play
  double pace() const;     // tiles per second
  bool ok() const { return problems.empty(); }
};

class LevelValidator {
 public:
  static constexpr int kMinSurvival = 8;  // display frames (133 ms)
  static constexpr int kMinDiamond = 5;   // display frames (83 ms)
  static constexpr int kMinGap = 10;
  static constexpr int kMaxNarrowing = 4;  // frames, against the ten levels before
  static constexpr int kSteadyLevels = 10;

  explicit LevelValidator(LevelValidatorOptions options);

  // The number of the last level that has data (levels count from 1).
  int lastLevel() const;

  // Plays one level.
  LevelReport validate(int level) const;

  // Plays options.first to options.last (or the last level), `workers` at a
  // time, printing a line per level and a summary; adds the rules between
  // levels.
  std::vector<LevelReport> validateAll(std::ostream& out) const;

  // The rule between levels, on reports in level order.
  static void checkNarrowing(std::vector<LevelReport>& reports);

  // The human model played `runs` times per skill against the measured
  // windows of `r`'s taps, from `seed`.
  static std::array<SkillSuccess, 3> modelSuccess(const LevelReport& r, int runs, std::uint64_t seed);

  // The human model of `skill` playing `level` itself `runs` times, each
  // from the start block in an engine of its own, watching the runner and
  // tapping with its drawn errors (closed loop), from `seed`. No other
  // engine may be playing in the process meanwhile (the game's live
  // instances are the first engine's).
  SkillSuccess playModel(int level, const HumanSkill& skill, int runs, std::uint64_t seed) const;

 private:
  // The bot's run of one level with its window search and the table's
  // figures.
  LevelReport measure(int level) const;
  // validateAll's levels in worker processes; false when none could start.
  bool validateSideBySide(int workers, int count, std::vector<LevelReport>& reports) const;

  LevelValidatorOptions o_;
  int last_ = 0;  // levels with data on disk, counted at construction
};

// One line per level, the form the plot reads:
// "Level12: ok, 24.30 s, 14 taps (0.58/s), 4 jumps, 9/9 diamonds, pace 2.61 tiles/s,
//  survival 17 frames (tap 6), diamond 9 frames (tap 3), closest 41 frames (taps 3-4),
//  model beginner 95.1/80.2 %, regular 99.9/97.0 %, expert 100.0/99.8 %"
// and with the model's own play, ", played (200 runs) beginner 93.0/78.5 %, ...".
std::string reportLine(const LevelReport& r);

}  // namespace tapway
