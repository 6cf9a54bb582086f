#pragma once
// Plays a recorded attempt again in the world: the level it spawned on is
// built afresh, the runner spawns where it did (same character, same random
// seed, same pace state) and the recorded taps steer it, each in the first
// frame that has run its physics step; the player's taps are ignored. A
// "Replay" bar with a way out shows meanwhile. The replay ends when its
// runner goes (then the panel it came from is back, as after the attempt),
// when it has run a second past its recording, or by the way out.
//
// The saved progress is left exactly as it was: the replay plays on a
// stand-in copy of the store (with the level index of the attempt), which is
// dropped at the end, so a replay banks no diamond, raises no level and
// writes no key. The spawn point, the flag's and the panel's state, the
// level to play again and the random source are put back too, and the
// level is built again for the panel.
//
// From the level map, a level's kept best run plays the same way; the map
// hides meanwhile and comes back with no level built under it.
//
// A replay recorded on other level data (its fingerprint differs from that
// of the data this game holds) is refused before anything changes: the
// notice says so to the player and the log names the replay.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "replay/ReplayFile.h"
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Random.h"
#include "engine/Task.h"
#include "engine/TypeRegistry.h"
#include "engine/store/Store.h"

namespace eng {
class Text;
}

namespace tapway {

class ReplayPlayer : public eng::Component {
 public:
  static eng::Ref<ReplayPlayer> _instance;

  eng::ObjectRef overlay;  // the "Replay" bar, shown while one plays
  eng::ObjectRef notice;   // shown for a while when a replay cannot play
  eng::Ref<eng::Text> noticeText;
  float noticeSeconds = 3;

  static constexpr std::string_view kOtherLevelData =
      "This replay was recorded on other level data and cannot be played.";
  static constexpr std::string_view kNothingToReplay = "No attempt to replay yet.";
  static constexpr std::string_view kNoBestRun = "No best run of this level is kept yet.";
  // A replay runs on this long (physics steps, one second) past its last
  // recorded step, then ends.
  static constexpr std::uint32_t kOverrunSteps = 50;
  // After its runner goes, the replay waits this long (game time) before it
  // hands back, so the game-over panel has come up again.
  static constexpr float kEndDelay = 0.5f;

  void awake() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  // Bound to the Replay buttons of the game-over and level-complete panels.
  void ReplayLastAttempt();
  // Bound to the play mark of a level map entry: plays the level's kept
  // best run (number n), then hands back to the map. A damaged file is
  // refused with a notice that names it.
  void WatchBestRun(int level);
  // Bound to the Replay bar's way out.
  void StopReplay();

  // Starts playing `replay`; `source` names it in the log. False, with the
  // notice shown and a log line, when it cannot be played.
  bool play(const Replay& replay, const std::string& source);
  bool playing() const { return playing_; }
  // The tap hook: whether a recorded tap is due once the runner has run
  // `step` physics steps (one tap a frame at most).
  bool tapDue(std::uint32_t step);
  // The stand-in store while a replay plays, and after it the one of the
  // last replay: what the store would have held.
  const eng::Store* standIn() const;

  static void describe(eng::TypeBuilder<ReplayPlayer>& b);

 private:
  struct Saved {
    eng::Vec3 pos, posSaveDiamond;
    bool isCheckGetPositionFlag = false, isInstancePosFlag = false;
    int countFlag = 0, countBigBannerShow = 0;
    std::string levelToLoadAgain;
    bool mauTimSpeed = false, giamToc = false;
    eng::Random random;
    eng::Vec3 camera;
  };

  void refuse(const std::string& why, std::string_view shown);
  eng::Task spawn();
  eng::Task endAfterRunner();
  void finish();
  void restoreStore();

  bool playing_ = false;
  bool spawned_ = false;
  bool ending_ = false;
  Replay replay_;
  std::size_t nextTap_ = 0;
  Saved saved_;
  eng::ObjectRef fromPanel_;
  bool fromMap_ = false;  // the panel is the level map: no level under it
  eng::ObjectRef runner_;
  std::unique_ptr<eng::Store> real_;
  std::unique_ptr<eng::Store> lastStandIn_;
  int noticeId_ = 0;
};

}  // namespace tapway
