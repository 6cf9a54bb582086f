#include "player/PlayerController.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "camera/ChangeColorCamera.h"
#include "camera/FollowCamera.h"
#include "camera/RotationCamera.h"
#include "characters/CharacterManager.h"
#include "core/GameTap.h"
#include "core/Prefs.h"
#include "core/Saturating.h"
#include "core/SceneContract.h"
#include "core/Statistics.h"
#include "core/VectorCodec.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSource.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "flow/UIManager.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "levels/LevelRange.h"
#include "player/ScoreManager.h"
#include "services/SoundManager.h"

namespace tapway {

eng::Ref<PlayerController> PlayerController::_instance;

namespace {

// sin 45 degrees = cos 45 degrees: the half-angle terms of a quarter turn.
constexpr float kHalfQuarterTurn = 0.70710678f;

// What lies ahead along a cast: the first block it meets beyond its start.
// The block the cast starts in is the one the runner is on rather than one
// in front of it, so it counts only when nothing lies beyond: on the tile
// before an arrow the arrow is ahead, on a plain stretch the tile is. A cast
// that starts exactly on the edge between two blocks starts in both; the
// runner is then entering the one further along the cast (a tile's far edge
// on a jump pad's near edge: the pad), not the one it is leaving.
std::optional<eng::RaycastHit> firstAhead(const std::vector<eng::RaycastHit>& hits, eng::Vec2 start, eng::Vec2 end) {
  for (const eng::RaycastHit& hit : hits)
    if (hit.fraction > 0) return hit;
  if (hits.empty()) return std::nullopt;
  const eng::Vec2 along = end - start;
  auto reach = [&](const eng::RaycastHit& hit) {
    const eng::Object* o = hit.object();
    if (!o) return -std::numeric_limits<float>::infinity();
    const eng::Vec2 c = o->position().xy() - start;
    return c.x * along.x + c.y * along.y;
  };
  const eng::RaycastHit* entering = &hits.front();
  for (const eng::RaycastHit& hit : hits)
    if (reach(hit) > reach(*entering)) entering = &hit;
  return *entering;
}

// The end of the ahead cast, put straight ahead of its start along the
// runner's heading, as far along it as `end` lies. The runner leans a little
// off its heading as it runs (its orientation carries the step time, about
// 2.3 degrees), and a cast leaning with it from a runner that a turn left on
// the seam between two tiles enters the side of the lane's tiles at once:
// the block ahead on the lane would never be the first met.
eng::Vec2 straightAhead(eng::Vec2 start, eng::Vec2 end) {
  const eng::Vec2 d = end - start;
  return std::fabs(d.x) >= std::fabs(d.y) ? eng::Vec2{end.x, start.y} : eng::Vec2{start.x, end.y};
}

std::string counterText(int collected, int total) { return std::to_string(collected) + "/" + std::to_string(total); }

// The object two levels up: a start block's or a finish's level root.
eng::Object& levelRootOf(eng::Object& piece) {
  eng::Object* parent = piece.parent();
  eng::Object* root = parent ? parent->parent() : nullptr;
  if (!root) throw std::runtime_error(piece.path() + ": expected to sit two levels below its level's root object");
  return *root;
}

// The level a start block or a finish belongs to: the one its level root
// was built as, when that level exists.
std::optional<int> levelOfPiece(eng::Engine& engine, eng::Object& piece) {
  eng::Object* parent = piece.parent();
  eng::Object* root = parent ? parent->parent() : nullptr;
  return root ? LevelRange::of(engine, *root) : std::nullopt;
}

// A colour marker: the delayed rotation state and scheme entry of the
// normal mode, and the rotation state of the snail mode.
struct Marker {
  std::string_view tag;
  int state;
  int entry;
  int snailState;
};
constexpr std::array<Marker, 8> kMarkers{{
    {names::kTagGreen, 3, 0, 3},
    {names::kTagOrange, 2, 1, 2},
    {names::kTagPink, 1, 7, 1},
    {names::kTagViolet, 1, 4, 1},
    {names::kTagBlueBlur, 2, 5, 1},
    {names::kTagCamSam, 1, 2, 1},
    {names::kTagBlue, 2, 6, 2},
    {names::kTagPinkBlur, 1, 3, 2},
}};
// Entry the snail mode switches to, and the scheme the finish starts (the
// slow-down).
constexpr int kSnailEntry = 8;
constexpr int kFinishEntry = 7;

}  // namespace

void PlayerController::awake() {
  ClickAddScore = kTurnScore;
  _alpha = {0, 0, 0, 0};
  if (!_instance) _instance = this;
  // Template data the jumps and the death need; a short list would make a
  // jump or a death silent, so say so once, where the template is made.
  if (jump.size() < kJumpClipsNeeded)
    base::log::error(object().path() + ": PlayerController.jump: needs " + std::to_string(kJumpClipsNeeded) +
                    " clips, one per jump variant, has " + std::to_string(jump.size()));
  if (DeadSound.empty()) base::log::error(object().path() + ": PlayerController.DeadSound: needs at least one clip");
}

void PlayerController::start() {
  CheckColor = true;
  if (engine().store().getInt(keys::HelpPanel, 0) == 1) isClick = true;
  _audioSource = getComponent<eng::AudioSource>();
  ValuePlayLevel = LevelRange::clampIndex(engine(), engine().store().getInt(keys::ValuePlayLevel, 0));
  _boxMoveMid = getComponent<eng::Collider2D>();
  FollowCamera::_instance->setup();
  Anim = getComponent<eng::Animator>();
  _box = getComponent<eng::Collider2D>();
  IsUp = true;
  // The highlight of the block ahead in the colours the player chose.
  if (ChangeColorCamera* colours = ChangeColorCamera::_instance.get()) colours->recolourRunner(*this);
}

void PlayerController::update() {
  CheckRayCastAndMovement();
  if (isMoveCenter) MoveCenter(_boxMoveMid);
}

void PlayerController::fixedUpdate() {
  // The run's time, in physics steps, while it runs on a level it counted.
  if (countedLevel_) ++runSteps_;
  MoveUp();
  Jump();
}

// --- Look-ahead and taps. ---

void PlayerController::CheckRayCastAndMovement() {
  auto& physics = engine().physics();
  const eng::Vec2 start = startTransform->position().xy();
  const eng::Vec2 end = straightAhead(start, endCast->position().xy());
  MoveMent = firstAhead(physics.lineCastAll(start, end, LayerMask), start, end);

  // The runner is in a jump while its controller plays the current
  // variant's state ("Fly1" to "Fly4"; "Fly0" before the first jump, which
  // no state carries). During a jump the runner's collider is solid: the
  // physics raises a contact only when at least one side is a trigger, and
  // hazards are solid, so a jump carries the runner over them while blocks,
  // diamonds, markers and the finish (all triggers) still register.
  const std::string flyTag = std::string(names::kRunnerJumpTagPrefix) + std::to_string(_randomFly);
  if (Anim->currentState().tag == flyTag) {
    jumpCast();
  } else {
    _box->setTrigger(true);
  }

  if (eng::Object* ahead = MoveMent ? MoveMent->object() : nullptr) highlight(*ahead);

  // The game's tap: none while time stands still, the recorded ones during
  // a replay.
  if (!GameTap::thisFrame(engine())) return;
  tapRules();
}

void PlayerController::highlight(eng::Object& block) const {
  // Arrow blocks and jump blocks alike; the layers are looked up by name
  // each time, as the scene's layer table may name them anywhere.
  const auto& layers = engine().layers();
  const int layer = block.layer();
  if (layer != layers.find(names::kLayerNumber) && layer != layers.find(names::kLayerJump)) return;
  if (auto* sr = block.getComponent<eng::SpriteRenderer>()) sr->setSprite(GreenArrow);
}

void PlayerController::tint(eng::Object& block) const {
  if (auto* sr = block.getComponent<eng::SpriteRenderer>()) sr->setColor(_alpha);
}

void PlayerController::showDiamonds() {
  ScoreManager::_instance->diamondText->setText(counterText(CountItemsEated, CountItems));
}

void PlayerController::jumpCast() {
  const eng::Vec2 from = startTransform->position().xy(), to = startTransform1->position().xy();
  _coinRay = firstAhead(engine().physics().lineCastAll(from, to), from, to);
  if (eng::Object* hit = _coinRay ? _coinRay->object() : nullptr; hit && hit->name() == names::kObjDiamond) {
    ++CountItemsEated;
    ScoreManager::_instance->AddScore(kDiamondScore);
    if (auto* sm = soundManager()) sm->DiamondSound();
    hit->setActive(false);
    showDiamonds();
  }
  _box->setTrigger(false);
}

void PlayerController::tapRules() {
  eng::Object* block = MoveMent ? MoveMent->object() : nullptr;
  if (!block) return;
  const auto& layers = engine().layers();

  if (block->layer() == layers.find(names::kLayerNumber)) {
    // The faster state is asked for above the double 3.7, which every float
    // from 3.7f up is: at exactly kFastTurnSpeed both states are asked for
    // and the faster one wins.
    if (SpeedUp <= kFastTurnSpeed) Anim->play(animStateStr);
    if (SpeedUp >= kFastTurnSpeed) Anim->play(_animState2);
    _box->setTrigger(true);
    if (isClick) {
      _alpha = {0, 0, 0, 0};
      tint(*block);
    }
    ScoreManager::_instance->AddScore(ClickAddScore);
    if (auto* sm = soundManager()) sm->TouchClick(0.7f);
    // Arrow blocks are placed at exactly 0, 90 or 270; any other angle
    // leaves the heading alone.
    const float z = block->eulerAngles().z;
    if (z == 90.0f) {
      IsLeft = true;
      _direct = Direct::Left;
      IsRight = false;
      IsUp = false;
    } else if (z == 0.0f) {
      IsLeft = false;
      _direct = Direct::Up;
      IsRight = false;
      IsUp = true;
    }
    if (block->eulerAngles().z == 270.0f) {
      _direct = Direct::Right;
      IsRight = true;
      IsUp = false;
      IsLeft = false;
    }
  }

  if (block->layer() == layers.find(names::kLayerJump)) {
    _direct = Direct::JumpUp;
    RotationCamera& rig = *RotationCamera::_instance;
    rig.rayShoot = false;
    rig.rayShootNguoc = false;
    // 255, not 1: the tint saturates to plain white.
    _alpha = {255, 255, 255, 255};
    tint(*block);
    IsUp = false;
    IsLeft = false;
    IsRight = false;
    IsJump = true;
    _randomFly = engine().random().range(1, 5);
  }

  if (block->layer() == layers.find(names::kLayerGround)) {
    RotationCamera& rig = *RotationCamera::_instance;
    rig.rayShoot = false;
    rig.rayShootNguoc = false;
    // The next turn tap scores nothing.
    ClickAddScore = 0;
    // Volume 0: cuts whatever effect is playing.
    if (auto* sm = soundManager()) sm->TouchClick(0);
    IsRight = false;
    IsUp = false;
    IsLeft = false;
    return;
  }

  ClickAddScore = kTurnScore;
}

// --- Physics step. ---

void PlayerController::MoveUp() {
  const float s = SpeedUp;
  const float dt = engine().time().deltaTime;
  // The orientation is a hand-built quaternion, the heading's plus dt on z;
  // the transform normalises it, which leaves a slight tilt.
  if (IsUp) {
    _direct = Direct::Up;
    _rb->setVelocity({0, s});
    object().setRotation(eng::Quat(0, 0, dt, 1));
  }
  if (IsLeft) {
    _direct = Direct::Left;
    _rb->setVelocity({-s, 0});
    object().setRotation(eng::Quat(0, 0, kHalfQuarterTurn + dt, kHalfQuarterTurn));
  }
  if (IsRight) {
    _direct = Direct::Right;
    _rb->setVelocity({s, 0});
    object().setRotation(eng::Quat(0, 0, -kHalfQuarterTurn + dt, kHalfQuarterTurn));
  }
}

void PlayerController::Jump() {
  _direct = Direct::JumpUp;
  if (!IsJump) return;
  std::size_t clip = 0;
  std::string_view trigger = names::kRunnerTriggerFly;
  switch (_randomFly) {
    case 2:
      clip = 1;
      trigger = names::kRunnerTriggerFly2;
      break;
    case 3:
      clip = 2;
      trigger = names::kRunnerTriggerFly3;
      break;
    case 4:
      clip = 3;
      trigger = names::kRunnerTriggerFly4;
      break;
    default: break;
  }
  // A template short of jump clips was reported at creation; the jump
  // itself still happens.
  if (clip < jump.size()) {
    if (auto* sm = soundManager()) sm->playPlayerSound(jump[clip], 1);
  }
  Anim->setTrigger(trigger);
  IsJump = false;
}

// --- Centring glide at the finish. ---

void PlayerController::MoveCenter(eng::Ref<eng::Collider2D> col) {
  _boxMoveMid = col;
  const float direction = object().position().x < col->bounds().center.x ? 1.0f : -1.0f;
  // Along the runner's own x axis.
  object().translate({direction * engine().time().deltaTime * kGlideSpeed, 0, 0});
  const float x = object().position().x;
  const float centre = col->bounds().center.x;
  if (centre - kGlideTolerance < x && x < centre + kGlideTolerance) isMoveCenter = false;
}

// --- Contacts. ---

void PlayerController::onTriggerEnter(eng::Collider2D& other) {
  eng::Object& o = other.object();
  if (o.name() == names::kObjDead) {
    die();
    return;
  }
  if (o.name() == names::kObjDiamond) {
    collectDiamond(other);
    return;
  }
  if (o.tag() == names::kTagLevelUp) levelUp(other);
  if (o.tag() == names::kTagHard) {
    o.setActive(false);
    recordProgress(other);
    return;
  }
  if (o.name() == names::kObjFinish) {
    finish(other);
    return;
  }
  if (o.tag() == names::kTagStop) {
    stop();
    return;
  }
  if (colourMarker(o.tag())) return;
  if (o.tag() == names::kTagRight || o.tag() == names::kTagLeft || o.tag() == names::kTagUp ||
      o.tag() == names::kTagJump)
    recordProgress(other);
}

void PlayerController::onDestroy() {
  // A run left unfinished still took its time.
  if (countedLevel_ && runStore_ == &engine().store()) Statistics::played(engine().store(), *countedLevel_, runSteps_);
}

void PlayerController::recordProgress(eng::Collider2D& other) {
  UIManager& ui = *UIManager::_instance;
  if (ui.isCheckGetPositionFlag) ui.posSaveDiamond = other.bounds().center;
}

void PlayerController::onTriggerExit(eng::Collider2D& other) {
  eng::Object& o = other.object();
  if (o.name() == names::kObjFinish) {
    CharacterManager* roster = CharacterManager::_instance.get();
    // A character opened by this level is announced as the runner leaves.
    if (roster) roster->CheckSound();
    ChangeColorCamera& colour = *ChangeColorCamera::_instance;
    colour.GiamToc = false;
    if (roster) roster->unlock = false;
    colour.zoomIn = false;
    RotationCamera::_instance->isZoomOut = false;
    isMoveCenter = false;
    // The finished level goes once the runner is well into the next one.
    object().scene().destroy(&levelRootOf(o), 3.0f);
  }
  if (o.tag() == names::kTagLevelUp) {
    // A restart puts the runner here: 0.5 below the start block's centre.
    UIManager& ui = *UIManager::_instance;
    ui.pos = other.bounds().center;
    ui.pos.y -= UIManager::kSpawnBelowCentre;
    RotationCamera::_instance->isZoomOut = false;
  }
  if (o.tag() == names::kTagRight || o.tag() == names::kTagLeft || o.tag() == names::kTagUp ||
      o.tag() == names::kTagJump) {
    // A block the runner has passed is hidden.
    o.setActive(false);
  }
}

void PlayerController::die() {
  // Random play: the next attempt's character is drawn now.
  if (engine().store().getInt(keys::Check) > 1)
    if (CharacterManager* roster = CharacterManager::_instance.get()) {
      roster->CheckRandom = true;
      roster->RandomChar();
    }
  ChangeColorCamera::_instance->SnailColor = false;
  // The label keeps the last score until the next attempt writes it.
  ScoreManager::_instance->_score = 0;
  posSaveLevel = object().position();
  _rb->setKinematic(true);
  CountItemsEated = 0;
  RotationCamera& rig = *RotationCamera::_instance;
  rig.isZoomin = false;
  rig.isZoomOut = false;
  rig.rayShoot = false;
  rig.rayShootNguoc = false;
  rig.state = 0;
  GameManager::_instance->isDead = true;
  ChangeColorCamera::_instance->zoomIn = false;
  IsRight = false;
  IsUp = false;
  IsLeft = false;
  UIManager& ui = *UIManager::_instance;
  ui.GameOverShow();
  if (!DeadSound.empty()) {
    const int i = engine().random().range(0, static_cast<int>(DeadSound.size()));
    if (auto* sm = soundManager()) sm->playPlayerSound(DeadSound[static_cast<std::size_t>(i)], 1);
  }
  ui.isCheckGetPositionFlag = false;
  ui.isInstancePosFlag = true;
  eng::Store& store = engine().store();
  // Kept with the next save, as the progress of this moment is.
  if (countedLevel_) Statistics::death(store, *countedLevel_, posSaveLevel, runSteps_);
  // The run is over and told; its removal adds nothing.
  countedLevel_.reset();
  if (!store.hasKey(keys::First)) store.setInt(keys::First, 0);
  if (store.getInt(keys::First) == 0) writeVector3(store, keys::PosFlag, ui.posSaveDiamond);
  object().scene().destroy(&object());
}

void PlayerController::collectDiamond(eng::Collider2D& diamond) {
  recordProgress(diamond);
  ++CountItemsEated;
  if (auto* sm = soundManager()) sm->DiamondSound();
  ScoreManager::_instance->AddScore(kDiamondScore);
  diamond.object().setActive(false);
  showDiamonds();
}

void PlayerController::resetCameraRig() {
  eng::Animator& rig = *RotationCamera::_instance->_animCam;
  if (rig.currentState().name == names::kRigStateRotation) rig.setBool(names::kRigBoolRight, false);
  if (rig.currentState().name == names::kRigStateLeft) rig.setBool(names::kRigBoolLeft, false);
}

void PlayerController::levelUp(eng::Collider2D& startBlock) {
  resetCameraRig();
  eng::Store& store = engine().store();
  // The level being played is the one this start block begins, whatever
  // index was kept before (a quit just after a finish, a store from another
  // version): the run is credited to what it runs on. A start block of no
  // level the game holds credits nothing.
  countedLevel_ = levelOfPiece(engine(), startBlock.object());
  // A new run of a level: its finish banks again.
  bankedLevel_.reset();
  runSteps_ = 0;
  runStore_ = &store;
  if (countedLevel_) {
    const int level = *countedLevel_;
    ValuePlayLevel = level - 1;
    // Setting a value the store holds changes nothing, and a save with
    // nothing changed writes nothing.
    store.setInt(keys::ValuePlayLevel, ValuePlayLevel);
    // The level now being played counts as reached.
    if (store.getInt(keys::ValueMaxLevel) < level) store.setInt(keys::ValueMaxLevel, level);
    // The attempt is saved with the level it opens, never ahead of it.
    Statistics::attempt(store, level);
    store.save();
  }
  GameManager::_instance->UpdateText();
  // ValuePlayLevel is an index, so this is the best of the level before
  // (by number), over the count the runner last took.
  ScoreManager::_instance->diamondText->setText(
      counterText(store.getInt(keys::ItemsCountLevel(ValuePlayLevel)), CountItems));
  const std::string& rootName = levelRootOf(startBlock.object()).name();
  GameManager::_instance->levelToLoadAgain = rootName;
  RotationCamera::_instance->mainCamera->object().setRotation(eng::Quat::identity());

  eng::Object* root = object().scene().find(rootName);
  if (!root)
    throw std::runtime_error("level root \"" + rootName + "\" of " + startBlock.object().path() + " not found");
  eng::Object* diamonds = root->findChild(names::kChildDiamond);
  if (!diamonds)
    throw std::runtime_error(root->path() + ": a level's root needs a child \"" + std::string(names::kChildDiamond) +
                             "\" holding its diamonds");
  CountItems = static_cast<int>(diamonds->childCount());
  // The level now reached may open a character.
  if (CharacterManager* roster = CharacterManager::_instance.get()) {
    roster->unlock = true;
    roster->LockCharacter();
  }
}

void PlayerController::finish(eng::Collider2D& finishLine) {
  eng::Store& store = engine().store();
  LevelManager& levels = *LevelManager::_instance;
  // The level finished is the one this finish ends, never an index kept
  // from elsewhere; a finish of no level the game holds banks nothing.
  const std::optional<int> finished = levelOfPiece(engine(), finishLine.object());
  const int maxLevel = LevelRange::clampNumber(engine(), store.getInt(keys::ValueMaxLevel));
  // The marker leaves the highest level reached; the next build of the map
  // puts it on the then highest level.
  if (eng::Object* entry = levels.entry(maxLevel))
    if (eng::Object* marker = entry->findChild(names::kChildAvata)) marker->setActive(false);
  // The label names the next level (the label keeps to the levels there are).
  UIManager::_instance->UpdateText(finished ? *finished + 1 : saturatingAdd(ValuePlayLevel, 2));
  ChangeColorCamera& colour = *ChangeColorCamera::_instance;
  RotationCamera& rig = *RotationCamera::_instance;
  colour.SwitchColor(kFinishEntry);
  colour.mauTimSpeed = false;
  rig.isZoomOut = true;
  colour.SnailColor = false;
  rig._animCam->setSpeed(1);
  Anim->setBool(names::kRunnerBoolChange, false);
  Anim->setSpeed(1);
  isMoveCenter = true;
  FollowCamera::_instance->setup();
  if (CharacterManager* roster = CharacterManager::_instance.get()) roster->unlock = true;
  rig.rayShoot = false;
  rig.rayShootNguoc = false;
  if (rig.isZoomin) {
    rig.isZoomin = false;
    rig.isZoomOut = true;
  }
  rig.state = 0;
  resetCameraRig();

  // Banked once: the same finish met again by this runner is no second
  // finish.
  if (finished && finished != bankedLevel_) {
    // Only the runner that ran the level from its start block has a run to
    // tell (not the one taking over from a snail on the finish); bank()
    // saves it with the level's record.
    if (countedLevel_ == finished) Statistics::finish(store, *finished, CountItemsEated, runSteps_);
    bank(*finished, maxLevel);
    bankedLevel_ = finished;
  }

  _boxMoveMid = &finishLine;
  CountItemsEated = 0;
  countedLevel_.reset();
}

void PlayerController::bank(int n, int maxLevel) {
  eng::Store& store = engine().store();
  // From here on the level index is n, the number of the level just
  // finished, which is also the index of the next level.
  ValuePlayLevel = n;
  store.setInt(keys::ValuePlayLevel, ValuePlayLevel);

  // "True" once every diamond was collected in one run; it never goes back.
  const std::string allKey = keys::ItemsLevel(n);
  if (!store.hasKey(allKey)) store.setString(allKey, kItemsLevelFalse);
  // Only a runner that crossed this level's start block knows its count:
  // the one that takes over from a snail on the finish has collected
  // nothing of a level it never counted, and 0 of 0 is no clean sweep.
  if (store.getString(allKey) == kItemsLevelFalse && countedLevel_ == n)
    store.setString(allKey, CountItemsEated == CountItems ? kItemsLevelTrue : kItemsLevelFalse);

  // The bank holds the best run of every level: the first finish banks its
  // count, a better run later banks the difference.
  const std::string bestKey = keys::ItemsCountLevel(n);
  if (!store.hasKey(bestKey)) {
    store.setInt(bestKey, CountItemsEated);
    store.setInt(keys::DiamondTotal, addToCount(store.getInt(keys::DiamondTotal), CountItemsEated));
  }

  if (ValuePlayLevel < maxLevel) {
    // A level below the highest reached was replayed.
    if (auto* sm = soundManager()) sm->LevelUp(1);
    if (eng::Object* cup = LevelManager::_instance->cupGot.get()) cup->setActive(false);
  } else if (maxLevel >= ValuePlayLevel) {
    if (eng::Object* cup = LevelManager::_instance->cupGot.get()) cup->setActive(true);
    // A runner without its own source finishes silently rather than leave
    // the level's record half written.
    if (auto* own = _audioSource.get()) own->playOneShot(FinishWin);
  }

  const int best = store.getInt(bestKey);
  if (best < CountItemsEated) {
    // A damaged best below 0 counts as none: the gain is at most this run.
    store.setInt(keys::DiamondTotal, addToCount(store.getInt(keys::DiamondTotal), CountItemsEated - std::max(best, 0)));
    store.setInt(bestKey, CountItemsEated);
  }

  // The level index and the level's record in one save: a kill or a quit
  // at any moment finds the level either not yet finished or finished and
  // banked, never one without the other.
  store.save();
  ++finishes_;
}

void PlayerController::retire() {
  if (_instance.get() == this) _instance = nullptr;
  object().scene().destroy(&object());
}

void PlayerController::stop() {
  SpeedUp = kStopSpeed;
  object().scene().destroy(&object());
  if (eng::Object* panel = LevelManager::_instance->LevelComplete.get()) panel->setActive(true);
}

bool PlayerController::colourMarker(const std::string& tag) {
  for (const Marker& m : kMarkers) {
    if (tag != m.tag) continue;
    if (m.tag == names::kTagBlue) {
      ChangeColorCamera::_instance->SwitchColor(m.entry);
      // The first levels only recolour on a blue marker.
      if (ValuePlayLevel < kBlueRotationFromLevel) return true;
    }
    if (CheckColor) {
      startTask(ChangeColor(m.state, m.entry));
    } else {
      RotationCamera::_instance->state = m.snailState;
      SpeedUp = kStopSpeed;
      ChangeColorCamera::_instance->SwitchColor(kSnailEntry);
    }
    return true;
  }
  return false;
}

eng::Task PlayerController::ChangeColor(int state, int swithcolor) {
  co_await eng::WaitSeconds{kColorDelay};
  RotationCamera::_instance->state = state;
  ChangeColorCamera::_instance->SwitchColor(swithcolor);
}

// --- Bound operations. ---

void PlayerController::PlaySnail() {
  if (auto* sm = soundManager()) sm->OcSenSound();
}

void PlayerController::LoadScene() { engine().loadScene(std::string(names::kSceneGame)); }

const std::array<std::string_view, 4>& enumNames(PlayerController::Direct) {
  static const std::array<std::string_view, 4> names{"Up", "Left", "Right", "JumpUp"};
  return names;
}

void PlayerController::describe(eng::TypeBuilder<PlayerController>& b) {
  // The template's values.
  b.field("SpeedUp", &PlayerController::SpeedUp);
  b.field("DeadSound", &PlayerController::DeadSound);
  b.field("FinishWin", &PlayerController::FinishWin);
  b.field("startTransform", &PlayerController::startTransform);
  b.field("startTransform1", &PlayerController::startTransform1);
  b.field("endCast", &PlayerController::endCast);
  b.field("GreenArrow", &PlayerController::GreenArrow);
  b.field("LayerMask", &PlayerController::LayerMask);
  b.field("_rb", &PlayerController::_rb);
  b.field("jump", &PlayerController::jump);
  b.field("animStateStr", &PlayerController::animStateStr);
  b.field("_animState2", &PlayerController::_animState2);
  // The run's state, readable by name (creation and first activation set
  // most of it over whatever data gives).
  b.field("_randomFly", &PlayerController::_randomFly);
  b.field("IsUp", &PlayerController::IsUp);
  b.field("IsLeft", &PlayerController::IsLeft);
  b.field("IsRight", &PlayerController::IsRight);
  b.field("IsJump", &PlayerController::IsJump);
  b.field("isMoveCenter", &PlayerController::isMoveCenter);
  b.field("posSaveLevel", &PlayerController::posSaveLevel);
  b.field("ClickAddScore", &PlayerController::ClickAddScore);
  b.field("_alpha", &PlayerController::_alpha);
  b.field("ValuePlayLevel", &PlayerController::ValuePlayLevel);
  b.field("isClick", &PlayerController::isClick);
  b.field("CheckColor", &PlayerController::CheckColor);
  b.field("_direct", &PlayerController::_direct);
  b.field("CountItemsEated", &PlayerController::CountItemsEated);
  b.field("CountItems", &PlayerController::CountItems);
  b.op("PlaySnail", &PlayerController::PlaySnail);
  b.op("LoadScene", &PlayerController::LoadScene);
}

}  // namespace tapway
