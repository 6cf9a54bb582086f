#include "replay/ReplayRecorder.h"

#include <cmath>
#include <string>

#include "camera/ChangeColorCamera.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/Object.h"
#include "engine/physics/PhysicsWorld.h"
#include "replay/ReplayFingerprint.h"
#include "replay/ReplayPlayer.h"
#include "flow/UIManager.h"
#include "levels/LevelRange.h"
#include "player/PlayerController.h"

namespace tapway {

eng::Ref<ReplayRecorder> ReplayRecorder::_instance;

namespace {

// A spawn point and a start block's centre are the same point, written
// down the same way; this only absorbs float rounding.
constexpr float kSamePoint = 1e-3f;

// The child of a runner's template that draws it.
constexpr std::string_view kChildBody = "Body";

// Frames between the pieces of the work a window spreads over frames (a
// fingerprint's, the steps of keeping a best run): a page that runs a few
// game frames in one of its own (catching up after a slow one) still does
// one piece in it.
constexpr std::uint64_t kPieceFrames = 8;

bool samePoint(eng::Vec2 a, eng::Vec2 b) {
  return std::abs(a.x - b.x) < kSamePoint && std::abs(a.y - b.y) < kSamePoint;
}

bool replaying() {
  ReplayPlayer* player = ReplayPlayer::_instance.get();
  return player && player->playing();
}

// The runner's template, matched by name among those the attempt spawns
// from (the clone carries its template's name).
std::string templateOf(const eng::Object& runner) {
  const UIManager* ui = UIManager::_instance.get();
  if (!ui) return {};
  for (const auto* def : {ui->playerSpwan.get(), ui->playerSpawnRandom.get()})
    if (def && def->name == runner.name()) return def->file;
  return {};
}

// Best runs written by this program, by either path (whole, or in steps):
// a listing of the folder taken before one is out of date.
std::uint64_t g_bestRunsWritten = 0;

}  // namespace

bool ReplayRecorder::tapThisFrame(eng::Engine& engine) {
  // Frames count from 1, so frame 0 is never a frame already answered.
  const std::uint64_t frame = engine.time().frameCount;
  if (tapFrame_ == frame) return tapThisFrame_;
  bool tapped = false;
  if (ReplayPlayer* player = ReplayPlayer::_instance.get(); player && player->playing()) {
    tapped = player->tapDue(steps_);
  } else {
    tapped = engine.input().tapped();
    if (tapped && recording_ && current_.taps.size() < Replay::kMaxTaps) current_.taps.push_back(steps_);
  }
  tapFrame_ = frame;
  tapThisFrame_ = tapped;
  return tapped;
}

void ReplayRecorder::awake() {
  if (!_instance) _instance = this;
  if (!GameTap::source) GameTap::source = this;
}

void ReplayRecorder::fixedUpdate() {
  follow();
  // The pose after steps_ steps is the one the step about to run starts from.
  if (recording_ && finishes_ == 0) keepPose();
  if (runner_ && steps_ < Replay::kMaxSteps) ++steps_;
}

void ReplayRecorder::keepPose() {
  std::vector<GhostPose>& path = current_.path;
  if (!runner_ || path.size() != steps_) return;  // cut short before: stays without one
  if (path.size() >= Replay::kMaxPoses) {
    path.clear();
    path.shrink_to_fit();
    return;
  }
  path.push_back(poseOf(runner_->object()));
}

GhostPose ReplayRecorder::poseOf(const eng::Object& runner) {
  const eng::Object* body = runner.findChild(kChildBody);
  if (!body) body = &runner;
  const eng::Vec3 at = body->position();
  const eng::Vec3 scale = body->lossyScale();
  return {at.x, at.y, body->eulerAngles().z, scale.x, scale.y};
}

void ReplayRecorder::update() {
  // A run kept at a finish of an earlier frame: a step of it every
  // kPieceFrames frames.
  if (pending_ && engine().time().frameCount >= pending_->frame + kPieceFrames) keepPendingStep();
  follow();
  if (recording_ && current_.level < 1) findLevel();
  if (recording_ && current_.level >= 1 && engine().sceneLoadBudget() > 0) prepareFingerprint();
  lastPhase_ = stepPhase(engine());
}

void ReplayRecorder::prepareFingerprint() {
  // A best run being kept goes first; the pieces come kPieceFrames apart.
  const std::uint64_t frame = engine().time().frameCount;
  if (pending_ || frame < pieceFrame_ + kPieceFrames) return;
  // What the attempt's end needs now, then what it needs once the level
  // being played is finished too, so that neither that finish nor the
  // frames after it pay for it. (The levels played change only with a
  // finish: looked up once each.)
  if (wantedFinishes_ != finishes_ || std::get<0>(wanted_[0]) != current_.level ||
      std::get<2>(wanted_[0]) != current_.character) {
    for (int more = 0; more < 2; ++more)
      wanted_[static_cast<std::size_t>(more)] = {current_.level, levelsPlayed(finishes_ + more), current_.character};
    wantedFinishes_ = finishes_;
  }
  const FingerprintKey* next = nullptr;
  for (const FingerprintKey& key : wanted_)
    if (!fingerprints_.count(key) && !failed_.count(key)) {
      next = &key;
      break;
    }
  if (!next) return;
  if (work_ && workKey_ != *next) work_.reset();
  workKey_ = *next;
  pieceFrame_ = frame;
  try {
    if (!work_) work_ = std::make_unique<ReplayFingerprintWork>(engine(), current_.level, std::get<1>(workKey_), current_.character);
    if (!work_->step()) return;
    fingerprints_[workKey_] = *work_->result();
  } catch (const std::exception&) {
    failed_.insert(workKey_);
  }
  work_.reset();
}

float ReplayRecorder::stepPhase(const eng::Engine& engine) {
  const double step = engine.time().fixedDeltaTime;
  return step > 0 ? static_cast<float>(std::fmod(engine.time().time, step)) : 0.0f;
}

void ReplayRecorder::follow() {
  PlayerController* live = PlayerController::_instance.get();
  if (live != runner_.get() || (!live && recording_)) {
    if (recording_) end();
    runner_ = live;
    steps_ = 0;
    if (live) begin(*live);
  }
  if (!recording_ || !live) return;
  if (live->finishedLevels() != finishes_) {
    if (finishes_ == 0) finishedSpawnLevel();
    finishes_ = live->finishedLevels();
    // The finish frame is busy enough: spread work waits a while.
    pieceFrame_ = engine().time().frameCount;
  }
}

void ReplayRecorder::begin(PlayerController& runner) {
  recording_ = false;
  finishes_ = 0;
  levelRoot_ = nullptr;
  const UIManager* ui = UIManager::_instance.get();
  if (replaying() || !ui || !samePoint(runner.object().position().xy(), ui->pos.xy())) return;
  current_ = Replay{};
  current_.level = 0;  // found once the level's start block is seen
  current_.character = templateOf(runner.object());
  if (current_.character.empty()) return;
  recording_ = true;
  current_.spawn = runner.object().position();
  // Seen at its first step or the frame after its spawn, whichever comes
  // first: the frame before was the spawn's.
  current_.stepPhase = lastPhase_;
  current_.playLevel = runner.ValuePlayLevel;
  if (const ChangeColorCamera* colour = ChangeColorCamera::_instance.get()) {
    if (colour->mauTimSpeed) current_.flags |= Replay::kFlagPurpleRush;
    if (colour->GiamToc) current_.flags |= Replay::kFlagSlowDown;
  }
  current_.seed = engine().random().next();
  engine().random().reseed(current_.seed);
}

// The level whose start block the runner spawned on: the spawn point lies
// just below the block's centre.
void ReplayRecorder::findLevel() {
  const eng::Vec2 centre = current_.spawn.xy() + eng::Vec2{0, UIManager::kSpawnBelowCentre};
  for (eng::Object* block : object().scene().findAllWithTag(names::kTagLevelUp)) {
    auto* col = block->getComponent<eng::Collider2D>();
    if (!col || !samePoint(col->bounds().center.xy(), centre)) continue;
    eng::Object* root = block->parent() ? block->parent()->parent() : nullptr;
    const std::optional<int> level = root ? LevelRange::of(engine(), *root) : std::nullopt;
    if (!level) continue;
    current_.level = *level;
    levelRoot_ = root;
    return;
  }
}

std::uint64_t ReplayRecorder::fingerprintOf(int level, int levels, const std::string& character) {
  const auto key = std::make_tuple(level, levels, character);
  if (auto it = fingerprints_.find(key); it != fingerprints_.end()) return it->second;
  std::uint64_t h = 0;
  if (work_ && workKey_ == key) {
    // Begun in the frames of play: finished here.
    std::unique_ptr<ReplayFingerprintWork> work = std::move(work_);
    while (!work->step()) {
    }
    h = *work->result();
  } else {
    h = replayFingerprint(engine(), level, levels, character);
  }
  fingerprints_[key] = h;
  return h;
}

std::optional<std::uint64_t> ReplayRecorder::fingerprint(int level, int levels) {
  try {
    return fingerprintOf(level, levels, current_.character);
  } catch (const std::exception& e) {
    base::log::error(std::string("replay of level ") + std::to_string(level) + " not kept: " + e.what());
    return std::nullopt;
  }
}

void ReplayRecorder::finishedSpawnLevel() {
  eng::Object* root = levelRoot_.get();
  if (!root) return;
  keepPose();  // the pose at the finish, when no step has started from it yet
  Replay best = current_;
  best.steps = steps_;
  best.levels = 1;
  best.diamonds = 0;
  if (eng::Object* diamonds = root->findChild(names::kChildDiamond))
    for (std::size_t i = 0; i < diamonds->childCount(); ++i)
      if (!diamonds->child(i)->activeSelf()) ++best.diamonds;
  const auto fp = fingerprint(best.level, 1);
  const std::filesystem::path file = bestRunFile(engine(), best.level);
  if (!fp || file.empty()) return;
  best.fingerprint = *fp;
  if (engine().sceneLoadBudget() > 0) {
    keepPendingBestRun();  // an earlier one goes first
    pending_ = PendingBestRun{file, std::move(best), {}, engine().time().frameCount};
    return;
  }
  keepBestRun(file, best);
}

void ReplayRecorder::keepPendingStep() {
  PendingBestRun& p = *pending_;
  using Stage = PendingBestRun::Stage;
  bool done = false;
  try {
    switch (p.stage) {
      case Stage::Check:
        done = !beatsKeptRun(p.file, p.run);
        p.stage = Stage::Encode;
        break;
      case Stage::Encode:
        p.bytes = encodeReplay(p.run);
        p.stage = Stage::Write;
        break;
      case Stage::Write:
        // Beside the kept run, which stays as it is until the rename.
        writeReplayTemp(p.file, p.bytes);
        p.stage = Stage::Rename;
        break;
      case Stage::Rename:
        renameReplayTemp(p.file);
        ++g_bestRunsWritten;
        done = true;
        break;
    }
  } catch (const ReplayError& e) {
    base::log::error(std::string("best run not kept: ") + e.what());
    done = true;
  }
  pieceFrame_ = engine().time().frameCount;
  p.frame = pieceFrame_;
  if (done) pending_.reset();
}

void ReplayRecorder::keepPendingBestRun() {
  while (pending_) keepPendingStep();
}

void ReplayRecorder::onDestroy() { keepPendingBestRun(); }

void ReplayRecorder::end() {
  recording_ = false;
  // Never found the level it spawned on: nothing to play it on.
  if (current_.level < 1) return;
  current_.steps = steps_;
  current_.path.clear();  // only a kept best run is raced
  // The levels it played: the one it spawned on and one more per finish,
  // but none after the last level (its finish leads on to the stop marker).
  current_.levels = levelsPlayed(finishes_);
  if (const auto fp = fingerprint(current_.level, current_.levels)) {
    current_.fingerprint = *fp;
    last_ = current_;
  } else {
    // An older attempt is not this one: Replay must not play it as the last.
    last_.reset();
  }
}

int ReplayRecorder::levelsPlayed(int finishes) {
  int levels = 1 + finishes;
  while (levels > 1 && !LevelRange::exists(engine(), current_.level + levels - 1)) --levels;
  return levels;
}

std::filesystem::path ReplayRecorder::bestRunFile(const eng::Engine& engine, int level) {
  const std::filesystem::path& data = engine.options().dataDir;
  if (data.empty()) return {};
  return data / "replays" / (names::levelString(level) + ".tap");
}

bool ReplayRecorder::keepBestRun(const std::filesystem::path& file, const Replay& run) {
  return beatsKeptRun(file, run) && writeBestRun(file, run);
}

bool ReplayRecorder::beatsKeptRun(const std::filesystem::path& file, const Replay& run) {
  std::error_code ec;
  if (std::filesystem::exists(file, ec)) {
    try {
      const Replay kept = readReplayFile(file);
      // A kept run without a path (written before the ghost) gives way to
      // one as good with a path, so it can be raced.
      const bool gainsPath = kept.path.empty() && !run.path.empty() && !betterRun(kept, run);
      if (kept.fingerprint == run.fingerprint && !betterRun(run, kept) && !gainsPath) return false;
    } catch (const ReplayError& e) {
      base::log::warning(std::string(e.what()) + "; the new run takes its place");
    }
  }
  return true;
}

std::uint64_t ReplayRecorder::bestRunsWritten() { return g_bestRunsWritten; }

bool ReplayRecorder::writeBestRun(const std::filesystem::path& file, const Replay& run) {
  try {
    writeReplayFile(file, run);
    ++g_bestRunsWritten;
    return true;
  } catch (const ReplayError& e) {
    base::log::error(std::string("best run not kept: ") + e.what());
    return false;
  }
}

void ReplayRecorder::describe(eng::TypeBuilder<ReplayRecorder>&) {}

}  // namespace tapway
