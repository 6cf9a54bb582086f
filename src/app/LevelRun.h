#pragma once
// One level played headless in an engine of its own, from its start block,
// watched every frame for what the level validator checks: whether the run
// has ended (done, dead, off the level's tiles, stopped, out of time),
// which levels were built, the diamonds collected, and the camera states
// that feel broken to a player. The object is copied whole by fork(), or
// put back whole with the process's memory, to try other taps from the same
// moment, so it holds the engine it plays in.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/autoplay/Autoplayer.h"
#include "engine/Handle.h"

namespace eng {
class Engine;
class Object;
}  // namespace eng

namespace tapway {

// Which of a level's diamonds are collected: bit i for its i-th diamond
// (levels hold fewer than 256).
struct DiamondSet {
  std::uint64_t bits[4] = {};
  bool holds(const DiamondSet& o) const {
    for (int i = 0; i < 4; ++i)
      if ((bits[i] & o.bits[i]) != o.bits[i]) return false;
    return true;
  }
};

// "(x, y)" with x and y rounded to tiles, for messages.
std::string tileText(float x, float y);

class LevelRun {
 public:
  enum class State { Running, Done, Dead, Lost, Stopped, Timeout };
  static constexpr int kLimitFrames = 300 * 60;  // no level lasts five minutes
  static constexpr int kStoppedFrames = 30;      // this long without speed: stopped

  // Loads the game scene on `level` (the last level ends in the stop
  // marker rather than on the next level's start block).
  LevelRun(const std::filesystem::path& assets, std::uint64_t seed, int level, bool last);
  ~LevelRun();
  LevelRun(const LevelRun&) = delete;
  LevelRun& operator=(const LevelRun&) = delete;

  eng::Engine& engine() { return *engine_; }
  Autoplayer& bot() { return bot_; }
  int frames() const { return frames_; }
  State state() const { return state_; }
  bool finishedLevel() const { return finishedFrame_ >= 0; }
  float x() const { return x_; }
  float y() const { return y_; }
  std::vector<std::string>& problems() { return problems_; }
  int diamonds() const { return diamonds_; }
  int collected() const { return collected_; }
  const DiamondSet& collectedSet() const { return held_; }

  // The arrow or jump block in the runner's ahead cast, if any.
  eng::Object* aheadBlock() const;
  // The arrow or jump block the ahead cast would see were it two physics
  // steps longer: the block a tap in the coming frame may already meet
  // (the cast is made again, after the runner has moved, when the tap is
  // read).
  eng::Object* blockInReach() const;
  // How far the start of the runner's ahead cast is from passing the far
  // side of `block`'s collider, along the cast (units; 0 without a runner).
  float toFarSide(const eng::Object& block) const;
  // The runner's speed, units per second (0 without a runner).
  float speed() const;
  // Whether the level's content holds a finish.
  bool hasFinish() const { return hasFinish_; }
  // Distance the runner has covered, in tiles (units), up to the finish.
  double distance() const { return distance_; }
  bool isJump(const eng::Object& block) const;

  // Steps one frame at 60 Hz, with a tap in it or not, then checks.
  void frame(bool tap);

 private:
  struct Cell {
    long x, y;
    bool operator<(const Cell& o) const { return x != o.x ? x < o.x : y < o.y; }
  };
  void addCells(const eng::Object& root);
  bool inBounds(float x, float y) const;
  void problemOnce(bool& said, const std::string& text);
  void check();

  std::unique_ptr<eng::Engine> engine_;
  Autoplayer bot_;
  int level_;
  bool last_;
  int numberLayer_ = -1, jumpLayer_ = -1;
  int frames_ = 0;
  State state_ = State::Running;
  int finishedFrame_ = -1;
  bool spawned_ = false, moved_ = false;
  int still_ = 0;
  float x_ = 0, y_ = 0;
  double distance_ = 0;
  bool spawnedAt_ = false;
  bool hasFinish_ = false;
  std::set<Cell> cells_;
  bool ownCells_ = false, nextCells_ = false;
  eng::Object* diamondRoot_ = nullptr;
  std::size_t rootCount_ = 0;
  eng::ObjectRef lastRoot_;
  eng::ObjectRef nextRoot_;
  int diamonds_ = 0, collected_ = 0;
  DiamondSet held_;
  bool saidExtra_ = false, saidRush_ = false, saidTurns_ = false;
  std::vector<std::string> problems_;
};

}  // namespace tapway
