#include "replay/ReplayPlayer.h"

#include <algorithm>
#include <cmath>
#include <variant>

#include "camera/ChangeColorCamera.h"
#include "camera/FollowCamera.h"
#include "camera/RotationCamera.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/Object.h"
#include "engine/ObjectDef.h"
#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "replay/ReplayFingerprint.h"
#include "replay/ReplayRecorder.h"
#include "flow/UIManager.h"
#include "levels/GameManager.h"
#include "levels/LevelLoader.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"
#include "player/ScoreManager.h"

namespace tapway {

eng::Ref<ReplayPlayer> ReplayPlayer::_instance;

namespace {

std::unique_ptr<eng::Store> copyOf(const eng::Store& store) {
  auto copy = std::make_unique<eng::Store>();
  for (const auto& [key, value] : store.entries()) {
    std::visit(
        [&, &k = key](const auto& v) {
          using V = std::decay_t<decltype(v)>;
          if constexpr (std::is_same_v<V, std::int32_t>)
            copy->setInt(k, v);
          else if constexpr (std::is_same_v<V, float>)
            copy->setFloat(k, v);
          else
            copy->setString(k, v);
        },
        value);
  }
  // The player's statistics too, so the screens read them as ever; what
  // the replay adds stays on the copy.
  for (const auto& [name, text] : store.records()) copy->setRecord(name, text);
  return copy;
}

// A level start takes this long from the press to the runner (as from the
// level map: the level is built, then the runner placed).
constexpr float kSpawnDelay = 0.1f;
// At 60 frames and 50 steps a second the point into a step repeats every
// 6 frames; 12 frames find it even past a slow frame.
constexpr int kAlignFrames = 12;
constexpr double kPhaseTolerance = 1e-4;
// The scheme entry the way back to the map switches to (the map's colours,
// with the level-start zoom armed again).
constexpr int kMapScheme = 9;

}  // namespace

void ReplayPlayer::awake() {
  if (!_instance) _instance = this;
}

void ReplayPlayer::start() {
  eng::setShown(overlay, false);
  eng::setShown(notice, false);
}

void ReplayPlayer::ReplayLastAttempt() {
  const ReplayRecorder* recorder = ReplayRecorder::_instance.get();
  if (!recorder || !recorder->lastAttempt()) {
    refuse("no attempt recorded yet", kNothingToReplay);
    return;
  }
  play(*recorder->lastAttempt(), "the last attempt");
}

void ReplayPlayer::WatchBestRun(int level) {
  const std::filesystem::path file = ReplayRecorder::bestRunFile(engine(), level);
  std::error_code ec;
  if (file.empty() || !std::filesystem::exists(file, ec)) {
    refuse("no best run of level " + std::to_string(level) + " kept", kNoBestRun);
    return;
  }
  // Named as the player's data folder holds it.
  const std::string shown = file.parent_path().filename().string() + "/" + file.filename().string();
  Replay best;
  try {
    best = readReplayFile(file);
  } catch (const ReplayError& e) {
    refuse(e.what(), "The best run in " + shown + " is damaged and cannot be played.");
    return;
  }
  play(best, file.string());
}

void ReplayPlayer::StopReplay() {
  if (playing_) finish();
}

void ReplayPlayer::refuse(const std::string& why, std::string_view shown) {
  base::log::warning("replay not played: " + why);
  if (eng::Text* t = noticeText.get()) t->setText(std::string(shown));
  eng::setShown(notice, true);
  const int id = ++noticeId_;
  startTask([](ReplayPlayer* self, int shownId, float seconds) -> eng::Task {
    co_await eng::WaitSeconds{seconds};
    if (self->noticeId_ == shownId) eng::setShown(self->notice, false);
  }(this, id, noticeSeconds));
}

bool ReplayPlayer::play(const Replay& replay, const std::string& source) {
  if (playing_) return false;
  UIManager* ui = UIManager::_instance.get();
  GameManager* game = GameManager::_instance.get();
  if (!ui || !game || !LevelLoader::_instance || !ChangeColorCamera::_instance || !RotationCamera::_instance ||
      !FollowCamera::_instance || PlayerController::_instance) {
    refuse(source + ": the game is not at a panel", kNothingToReplay);
    return false;
  }
  try {
    const std::uint64_t here = replayFingerprint(engine(), replay.level, replay.levels, replay.character);
    if (here != replay.fingerprint) {
      refuse(source + ": recorded on other level data (level " + std::to_string(replay.level) + ")", kOtherLevelData);
      return false;
    }
    engine().resources().get<eng::ObjectDef>(replay.character);
  } catch (const std::exception& e) {
    refuse(source + ": " + e.what(), kOtherLevelData);
    return false;
  }

  playing_ = true;
  spawned_ = false;
  ending_ = false;
  replay_ = replay;
  nextTap_ = 0;
  ChangeColorCamera& colour = *ChangeColorCamera::_instance;
  eng::Camera* cam = RotationCamera::_instance->mainCamera.get();
  saved_ = {ui->pos,        ui->posSaveDiamond,     ui->isCheckGetPositionFlag, ui->isInstancePosFlag,
            ui->CountFlag,  ui->CountBigBannerShow, game->levelToLoadAgain,     colour.mauTimSpeed,
            colour.GiamToc, engine().random(),      cam ? cam->object().position() : eng::Vec3{}};

  auto standIn = copyOf(engine().store());
  standIn->setInt(keys::ValuePlayLevel, replay.playLevel);
  real_ = engine().swapStore(std::move(standIn));
  lastStandIn_.reset();

  fromPanel_ = nullptr;
  fromMap_ = false;
  LevelManager* levels = LevelManager::_instance.get();
  for (eng::ObjectRef panel : {ui->GameOverShownPanel, levels ? levels->LevelComplete : eng::ObjectRef(),
                               levels ? levels->Canvas2 : eng::ObjectRef()}) {
    if (eng::Object* p = panel.get(); p && p->activeSelf()) {
      fromPanel_ = p;
      fromMap_ = levels && p == levels->Canvas2.get();
      p->setActive(false);
    }
  }
  ui->replayReturnsTo = fromPanel_;
  eng::setShown(notice, false);
  eng::setShown(overlay, true);
  game->DesTroyer = true;
  game->DestroyerLevel();
  startTask(spawn());
  base::log::info("replay of level " + std::to_string(replay.level) + " (" + source + ")");
  return true;
}

eng::Task ReplayPlayer::spawn() {
  co_await eng::WaitSeconds{kSpawnDelay};
  // Spawn in a frame as far into a physics step as the attempt's spawn
  // frame was (within a cycle of frames; a window's uneven frames may find
  // none, and then it spawns anyway).
  const double step = engine().time().fixedDeltaTime;
  for (int f = 0; f < kAlignFrames && step > 0; ++f) {
    const double off = std::fmod(std::abs(ReplayRecorder::stepPhase(engine()) - replay_.stepPhase), step);
    if (std::min(off, step - off) < kPhaseTolerance) break;
    co_await eng::NextFrame{};
  }
  LevelLoader::_instance->InitiateLevel(names::levelString(replay_.level));
  ChangeColorCamera& colour = *ChangeColorCamera::_instance;
  colour.mauTimSpeed = (replay_.flags & Replay::kFlagPurpleRush) != 0;
  colour.GiamToc = (replay_.flags & Replay::kFlagSlowDown) != 0;
  RotationCamera& rig = *RotationCamera::_instance;
  rig.resetRig(/*disarmTurns=*/false);
  if (ScoreManager* score = ScoreManager::_instance.get()) score->ResetScore();
  engine().random().reseed(replay_.seed);
  auto def = engine().resources().get<eng::ObjectDef>(replay_.character);
  runner_ = object().scene().instantiate(*def, replay_.spawn, eng::Quat::identity(), nullptr, /*cloneSuffix=*/false);
  spawned_ = true;
  FollowCamera& follow = *FollowCamera::_instance;
  follow.isFollow = true;
  follow.isDead = true;
  if (eng::Camera* cam = rig.mainCamera.get())
    cam->object().setPosition(replay_.spawn - eng::Vec3{0, 0, UIManager::kCameraDepth});
}

bool ReplayPlayer::tapDue(std::uint32_t step) {
  if (!playing_ || !spawned_ || nextTap_ >= replay_.taps.size() || replay_.taps[nextTap_] > step) return false;
  ++nextTap_;
  return true;
}

void ReplayPlayer::update() {
  if (!playing_ || !spawned_ || ending_) return;
  if (!runner_) {
    ending_ = true;
    startTask(endAfterRunner());
    return;
  }
  const ReplayRecorder* recorder = ReplayRecorder::_instance.get();
  if (recorder && recorder->steps() > replay_.steps + kOverrunSteps) finish();
}

eng::Task ReplayPlayer::endAfterRunner() {
  co_await eng::WaitSeconds{kEndDelay};
  if (playing_) finish();
}

const eng::Store* ReplayPlayer::standIn() const {
  if (playing_) return &engine().store();
  return lastStandIn_.get();
}

void ReplayPlayer::restoreStore() {
  if (real_) lastStandIn_ = engine().swapStore(std::move(real_));
  engine().random() = saved_.random;
}

void ReplayPlayer::finish() {
  playing_ = false;
  if (UIManager* ui = UIManager::_instance.get()) ui->replayReturnsTo = nullptr;
  ending_ = false;
  if (eng::Object* r = runner_.get()) object().scene().destroy(r);
  runner_ = nullptr;
  restoreStore();

  UIManager& ui = *UIManager::_instance;
  ui.pos = saved_.pos;
  ui.posSaveDiamond = saved_.posSaveDiamond;
  ui.isCheckGetPositionFlag = saved_.isCheckGetPositionFlag;
  ui.isInstancePosFlag = saved_.isInstancePosFlag;
  ui.CountFlag = saved_.countFlag;
  ui.CountBigBannerShow = saved_.countBigBannerShow;
  ChangeColorCamera& colour = *ChangeColorCamera::_instance;
  colour.mauTimSpeed = saved_.mauTimSpeed;
  colour.GiamToc = saved_.giamToc;
  FollowCamera::_instance->isFollow = false;

  // The panel's world: the level to play again, as it was built for it;
  // the map's: no level, and the view as the map left it.
  GameManager& game = *GameManager::_instance;
  game.levelToLoadAgain = saved_.levelToLoadAgain;
  game.DesTroyer = true;
  game.DestroyerLevel();
  if (fromMap_) {
    colour.SwitchColor(kMapScheme);
    RotationCamera& rig = *RotationCamera::_instance;
    rig.resetRig(/*disarmTurns=*/true);
    if (eng::Camera* cam = rig.mainCamera.get()) cam->object().setPosition(saved_.camera);
  } else if (!saved_.levelToLoadAgain.empty()) {
    LevelLoader::_instance->InitiateLevel(saved_.levelToLoadAgain);
  }

  eng::setShown(overlay, false);
  // One panel at a time: the one the replay came from, whatever panel its
  // runner raised (a replay that met the stop marker or a saw where its
  // attempt did not).
  eng::setShown(ui.GameOverShownPanel, false);
  if (LevelManager* levels = LevelManager::_instance.get()) eng::setShown(levels->LevelComplete, false);
  if (eng::Object* panel = fromPanel_.get()) panel->setActive(true);
  base::log::info("replay ended");
}

void ReplayPlayer::onDestroy() {
  // The scene goes while a replay plays (the back key): the saved progress
  // must be the engine's again before anything saves it.
  if (playing_) restoreStore();
  playing_ = false;
  if (UIManager* ui = UIManager::_instance.get()) ui->replayReturnsTo = nullptr;
}

void ReplayPlayer::describe(eng::TypeBuilder<ReplayPlayer>& b) {
  b.field("overlay", &ReplayPlayer::overlay);
  b.field("notice", &ReplayPlayer::notice);
  b.field("noticeText", &ReplayPlayer::noticeText);
  b.field("noticeSeconds", &ReplayPlayer::noticeSeconds);
  b.op("ReplayLastAttempt", &ReplayPlayer::ReplayLastAttempt);
  b.op("WatchBestRun", &ReplayPlayer::WatchBestRun);
  b.op("StopReplay", &ReplayPlayer::StopReplay);
}

}  // namespace tapway
