#pragma once
// The ghost: with the option on ("OptGhost"), a runner that spawns on a
// level's start block races the level's kept best run. A translucent copy
// of the best run's runner is drawn where that runner was after as many
// physics steps as the live one has run, from the same spawn, until the
// best run's last step; then it vanishes. It is a picture only: no body, no
// collider, no rules, so it touches nothing, collects nothing, and is never
// the live runner (nor tagged as one, so the follow camera never takes it).
//
// A counter under the level label says how far ahead (+) or behind (-) the
// player is, in seconds: the live runner stands where the best run stood
// at some step, and the gap is that step less the live runner's own.
//
// The path is the one kept with the best run (replays/Level<n>.tap, version
// 2); a best run without one (an older file), of other level data, or
// damaged gives no ghost, and says why in the log.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "replay/ReplayFile.h"
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"

namespace eng {
class Text;
}

namespace tapway {

class PlayerController;

class GhostRunner : public eng::Component {
 public:
  static eng::Ref<GhostRunner> _instance;

  eng::ObjectRef gapLabel;       // shown while a ghost races
  eng::Ref<eng::Text> gapText;   // "Ghost +0.4 s"
  float alpha = 0.45f;           // the ghost's opacity, times its sprite's own

  // How far back and ahead of the last match (steps) the live runner is
  // looked for on the ghost's path each frame.
  static constexpr std::uint32_t kSearchBack = 25;
  static constexpr std::uint32_t kSearchAhead = 100;

  void awake() override;
  void update() override;
  void onDestroy() override;

  // The ghost drawn now, if any (for tests and the benchmark).
  const eng::Object* ghost() const { return ghost_.get(); }
  bool racing() const { return racing_; }
  // The gap of the last frame, in physics steps: positive when the player
  // is ahead.
  std::int64_t gapSteps() const { return gapSteps_; }
  // Starts racing `best` against the live runner (its path must not be
  // empty); what the option and the best run's checks lead to.
  void race(Replay best);
  // One frame of a race: the ghost placed at `step`, the live runner's
  // body at `live` matched on the path.
  void follow(std::uint32_t step, float liveX, float liveY);

  static void describe(eng::TypeBuilder<GhostRunner>& b);

 private:
  void tryRace(int level);
  void stop();
  void makeGhost(const std::string& character);

  eng::Ref<PlayerController> attempt_;  // the live runner the ghost was looked for
  bool tried_ = false;
  bool racing_ = false;
  Replay best_;
  eng::ObjectRef ghost_;
  std::uint32_t match_ = 0;
  std::int64_t gapSteps_ = 0;
  std::int64_t shownTenths_ = INT64_MIN;
  // The last best run read and checked, and the file it came from as it
  // was then (a new best run written there is read afresh).
  std::optional<Replay> kept_;
  std::filesystem::path keptFile_;
  std::filesystem::file_time_type keptTime_{};
  std::uintmax_t keptSize_ = 0;
};

}  // namespace tapway
