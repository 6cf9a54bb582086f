#pragma once
// Records every attempt: the taps of each runner by physics step, counted
// from its spawn (a tap's step is the number of physics steps the runner had
// run when the game saw the tap). An attempt whose runner spawned on a
// level's start block can be played again: it is kept as the last attempt
// when its runner goes, and its run to that level's finish is kept in the
// data folder (replays/Level<n>.tap) when it beats the level's best run so
// far: more diamonds, then fewer steps.
//
// A runner that runs on from a finish into the next level is the same
// attempt, so the last attempt holds every level it played; only the level
// it spawned on gets a best run from it (the next level was not started
// from its start block). Runners that appear elsewhere (a character swapped
// in mid-run) and replays are not recorded.
//
// The run to the spawn level's finish also keeps the runner's path: where
// its body was drawn after each physics step, for the ghost that races it.
//
// The random source is reseeded at each recorded spawn with a seed drawn
// from it, and the seed kept: the jumps drawn in a replay are the jumps of
// its attempt.
#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "replay/ReplayFile.h"
#include "replay/ReplayFingerprint.h"
#include "core/GameTap.h"
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"

namespace eng {
class Engine;
class Object;
}

namespace tapway {

class PlayerController;

class ReplayRecorder : public GameTap::Source {
 public:
  static eng::Ref<ReplayRecorder> _instance;

  // The scene's tap source (see core/GameTap.h): during a replay the
  // recorded tap due, never the player's; otherwise the player's, kept for
  // the attempt.
  bool tapThisFrame(eng::Engine& engine) override;

  void awake() override;
  void fixedUpdate() override;
  void update() override;
  void onDestroy() override;

  // Physics steps the live runner has run since its spawn.
  std::uint32_t steps() const { return steps_; }
  // The level whose start block the live runner spawned on, once found;
  // 0 while none is (a runner placed elsewhere, a replay, no runner).
  int spawnLevel() const { return recording_ ? current_.level : 0; }
  // Where a runner's body is drawn: what the path keeps.
  static GhostPose poseOf(const eng::Object& runner);
  // The last attempt that ended and can be played again.
  const std::optional<Replay>& lastAttempt() const { return last_; }

  // Where the best run of level `level` is kept, or empty when the
  // progress is not kept on disk.
  static std::filesystem::path bestRunFile(const eng::Engine& engine, int level);
  // Writes `run` to `file` when it beats the run the file holds, or when
  // the file holds none that counts (missing, unreadable, or recorded on
  // other level data: its fingerprint differs), or when it holds one as
  // good but without a path and `run` has one. True when written; a file
  // that cannot be written is logged.
  static bool keepBestRun(const std::filesystem::path& file, const Replay& run);
  // Whether keepBestRun would write `run` to `file` (what it reads first).
  static bool beatsKeptRun(const std::filesystem::path& file, const Replay& run);
  // Writes `run` to `file`, logging a failure; true when written.
  static bool writeBestRun(const std::filesystem::path& file, const Replay& run);
  // How many best runs this program has written so far: a listing of the
  // kept runs taken when it was n is still whole while it is n.
  static std::uint64_t bestRunsWritten();

  // In a window, the best run of a finish is made on the finish frame and
  // kept on later frames, 8 apart: the file it is to beat is read, it is
  // encoded, written beside that file, and put in its place. True while
  // some of that is left.
  bool bestRunPending() const { return pending_.has_value(); }
  // Does what is left of it now.
  void keepPendingBestRun();

  static void describe(eng::TypeBuilder<ReplayRecorder>& b);

 private:
  void follow();
  void begin(PlayerController& runner);
  void end();
  void findLevel();
  void finishedSpawnLevel();
  void keepPose();
  std::optional<std::uint64_t> fingerprint(int level, int levels);
  // The levels the live attempt has played after `finishes` finishes: the
  // one it spawned on and one more per finish, none past the last level.
  int levelsPlayed(int finishes);
  // In a window (the engine spreads its loads over frames), the
  // fingerprints the live attempt will need at its finish or its end are
  // worked out while it plays, a piece every few frames, so no frame pays
  // for one whole.
  void prepareFingerprint();

 public:
  // The fingerprint of `levels` levels from `level` run by `character`,
  // worked out once per session (the level data does not change while the
  // game runs); throws what the fingerprint's reading throws.
  std::uint64_t fingerprintOf(int level, int levels, const std::string& character);
  // Whether that fingerprint is worked out already.
  bool fingerprintKnown(int level, int levels, const std::string& character) const {
    return fingerprints_.count(std::make_tuple(level, levels, character)) > 0;
  }
  // How far into a physics step the frame's game time is, in seconds.
  static float stepPhase(const eng::Engine& engine);

 private:
  eng::Ref<PlayerController> runner_;
  std::uint32_t steps_ = 0;
  bool recording_ = false;  // the live runner's attempt can be played again
  eng::ObjectRef levelRoot_;
  int finishes_ = 0;     // of the runner recorded
  float lastPhase_ = 0;  // of the frame before: the one a runner spawns in
  // The frame whose tap was last asked for, and the answer.
  std::uint64_t tapFrame_ = 0;
  bool tapThisFrame_ = false;
  Replay current_;
  std::optional<Replay> last_;
  // By first level, level count and runner template.
  using FingerprintKey = std::tuple<int, int, std::string>;
  std::map<FingerprintKey, std::uint64_t> fingerprints_;
  // The ones to work out in pieces now (for the levels played and for one
  // more), chosen at a number of finishes; the one being worked out; those
  // that failed (worked out again, and the failure logged, only when
  // needed); and the frame of the last piece of spread work.
  std::array<FingerprintKey, 2> wanted_;
  int wantedFinishes_ = -1;
  FingerprintKey workKey_;
  std::unique_ptr<ReplayFingerprintWork> work_;
  std::set<FingerprintKey> failed_;
  std::uint64_t pieceFrame_ = 0;
  // A best run made at a finish and not yet kept (see bestRunPending()).
  struct PendingBestRun {
    enum class Stage { Check, Encode, Write, Rename };
    std::filesystem::path file;
    Replay run;
    std::vector<std::uint8_t> bytes;  // once encoded
    std::uint64_t frame = 0;          // of the last step done (the finish's, first)
    Stage stage = Stage::Check;
  };
  std::optional<PendingBestRun> pending_;
  void keepPendingStep();
};

}  // namespace tapway
