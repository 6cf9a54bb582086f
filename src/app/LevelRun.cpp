/*
 * Starts a level in a private engine and steps it frame by frame, feeding taps in and reading the
 * outcome from the live game objects and the store. The constructor brings the game to the point
 * where the runner stands ready; after that frame() is the one way forward, and each call ends in
 * check(), which updates the position, diamonds, problems and state that the getters return. The
 * finish is a turning point: once it is seen, the diamond count and the distance stay frozen. A
 * caller steps while state() is Running and reads the results afterwards.
 */
#include "app/LevelRun.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "app/GameTypes.h"
#include "camera/ChangeColorCamera.h"
#include "camera/RotationCamera.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Store.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"

namespace tapway {
namespace n = names;

namespace {
constexpr double kFrame = 1.0 / 60.0;
}  // namespace

// std::lround rounds halves away from zero, so (2.5, -0.5) reads "(3, -1)".
std::string tileText(float x, float y) {
  std::ostringstream s;
  s << "(" << std::lround(x) << ", " << std::lround(y) << ")";
  return s.str();
}

LevelRun::LevelRun(const std::filesystem::path& assets, std::uint64_t seed, int level, bool last)
    : level_(level), last_(last) {
  engine_ = std::make_unique<eng::Engine>(
      eng::EngineOptions{.assets = assets, .dataDir = {}, .seed = seed, .audioDevice = false});
  // Has to come before the scene is loaded, since the scene names its components by these types.
  registerGameTypes(engine_->types());
  // The level is started as a player starts it from the map, with the help
  // panel already seen (it would freeze the game); the run begins once the
  // runner stands on the start block and has had its first frame.
  engine_->store().setInt(keys::HelpPanel, 1);
  engine_->loadSceneNow(std::string(n::kSceneGame));
  engine_->frame(kFrame);
  LevelManager::_instance->Selectlevel(level);
  // Waits up to 60 frames, one second of game time, for the runner. These frames go straight to
  // the engine, so frames_ stays 0 and check() does not run. If no runner comes, construction
  // still ends normally and check() later turns the run into a Timeout.
  for (int i = 0; i < 60 && !PlayerController::_instance; ++i) engine_->frame(kFrame);
  if (PlayerController::_instance) engine_->frame(kFrame);
  numberLayer_ = engine_->layers().find(n::kLayerNumber);
  jumpLayer_ = engine_->layers().find(n::kLayerJump);
}

// Defined here because the header only forward-declares eng::Engine, and unique_ptr needs the full
// type to delete it.
LevelRun::~LevelRun() = default;

// Reads what the runner's own cast last left in MoveMent and makes no new cast. Null when there is
// no runner, no hit, or a hit on a layer other than the two block layers.
eng::Object* LevelRun::aheadBlock() const {
  PlayerController* p = PlayerController::_instance.get();
  if (!p || !p->MoveMent) return nullptr;
  eng::Object* block = p->MoveMent->object();
  if (!block || (block->layer() != numberLayer_ && block->layer() != jumpLayer_)) return nullptr;
  return block;
}

eng::Object* LevelRun::blockInReach() const {
  PlayerController* p = PlayerController::_instance.get();
  if (!p || !p->startTransform || !p->endCast) return nullptr;
  const eng::Vec2 from = p->startTransform->position().xy();
  const eng::Vec2 to = p->endCast->position().xy();
  // Straight along the heading, as the runner casts, and two steps longer.
  const eng::Vec2 d = to - from;
  // At a pace of 5 units per second and a physics step of 0.02 s, this adds 0.2 units. The far
  // point changes only the larger axis and keeps the start's other coordinate, so the line cannot
  // slant.
  const float reach = 2 * runnerPace(*p) * engine_->time().fixedDeltaTime;
  const eng::Vec2 far = std::fabs(d.x) >= std::fabs(d.y)
                            ? eng::Vec2{to.x + std::copysign(reach, d.x), from.y}
                            : eng::Vec2{from.x, to.y + std::copysign(reach, d.y)};
  // The first arrow or jump block met, the one the cast starts in too (the
  // runner counts that one only when nothing lies beyond: a superset here).
  for (const eng::RaycastHit& hit : engine_->physics().lineCastAll(from, far, p->LayerMask)) {
    eng::Object* block = hit.object();
    if (block && (block->layer() == numberLayer_ || block->layer() == jumpLayer_)) return block;
    // Something other than a block, met past the start, hides whatever lies behind it. Hits at
    // fraction 0 are things the cast starts inside, and they are passed over.
    if (hit.fraction > 0) break;
  }
  return nullptr;
}

float LevelRun::toFarSide(const eng::Object& block) const {
  PlayerController* p = PlayerController::_instance.get();
  const auto* box = block.getComponent<eng::Collider2D>();
  if (!p || !p->startTransform || !p->endCast || !box) return 0;
  const eng::Vec2 from = p->startTransform->position().xy();
  eng::Vec2 d = p->endCast->position().xy() - from;
  const float length = std::hypot(d.x, d.y);
  if (length <= 0) return 0;
  // The distance is measured along the unit heading: to the collider's centre, plus half its size
  // on that heading. With the start at x = 0, heading right, and a block of size 1 centred on x =
  // 2, the result is 2 + 0.5 = 2.5.
  d = d * (1 / length);
  const eng::Bounds b = box->bounds();
  return (b.center.x - from.x) * d.x + (b.center.y - from.y) * d.y + std::abs(d.x) * b.size.x / 2 +
         std::abs(d.y) * b.size.y / 2;
}

float LevelRun::speed() const {
  PlayerController* p = PlayerController::_instance.get();
  return p ? runnerPace(*p) : 0;
}

bool LevelRun::isJump(const eng::Object& block) const { return block.layer() == jumpLayer_; }

void LevelRun::frame(bool tap) {
  // The tap is queued before the step so that this frame can read it, and the frame is counted
  // before check(), which therefore sees numbers from 1.
  if (tap) engine_->input().tap();
  engine_->frame(kFrame);
  ++frames_;
  check();
}

void LevelRun::addCells(const eng::Object& root) {
  const eng::Object* path = root.findChild("Path");
  if (!path) return;
  for (const eng::Object* o : path->children()) {
    const eng::Vec3 p = o->position();
    cells_.insert({std::lround(p.x), std::lround(p.y)});
  }
}

bool LevelRun::inBounds(float x, float y) const {
  // The cell the runner rounds to and its eight neighbours all count. At (3.4, 5.2) the runner is
  // on cell (3, 5), and a tile anywhere from (2, 4) to (4, 6) keeps it in bounds.
  const long cx = std::lround(x), cy = std::lround(y);
  for (long dx = -1; dx <= 1; ++dx)
    for (long dy = -1; dy <= 1; ++dy)
      if (cells_.count({cx + dx, cy + dy})) return true;
  return false;
}

// The flag belongs to the caller and may be shared: saidExtra_ serves two different messages, and
// only the first of them is kept.
void LevelRun::problemOnce(bool& said, const std::string& text) {
  if (said) return;
  said = true;
  problems_.push_back(text);
}

void LevelRun::check() {
  eng::Scene& scene = engine_->scene();
  eng::Store& store = engine_->store();
  const std::string self = n::levelString(level_);
  const std::string next = n::levelString(level_ + 1);
  if (!ownCells_) {
    if (eng::Object* root = scene.find(self)) {
      addCells(*root);
      ownCells_ = true;
      if (const eng::Object* path = root->findChild("Path"))
        for (const eng::Object* o : path->children()) hasFinish_ = hasFinish_ || o->name() == n::kObjFinish;
      if (eng::Object* d = root->findChild(n::kChildDiamond)) diamonds_ = static_cast<int>(d->childCount());
      diamondRoot_ = root->findChild(n::kChildDiamond);
    }
  }
  // The scene's roots change only when a level is built or torn down: they
  // are read again only then (a root is added at the end, or one goes).
  const std::vector<eng::Object*>& roots = scene.roots();
  if (roots.size() != rootCount_ || (!roots.empty() && !(eng::ObjectRef(roots.back()) == lastRoot_))) {
    rootCount_ = roots.size();
    lastRoot_ = roots.empty() ? eng::ObjectRef() : eng::ObjectRef(roots.back());
    nextRoot_ = scene.find(next);
    int selves = 0;
    for (eng::Object* root : roots) {
      if (root->tag() != n::kTagLevel || root->name() == next) continue;
      // The level itself once; a level string may not build it again.
      if (root->name() == self && ++selves == 1) continue;
      problemOnce(saidExtra_, "builds " + root->name() + " instead of " + next);
    }
  }
  eng::Object* nextRoot = nextRoot_.get();
  if (nextRoot && !nextCells_) {
    addCells(*nextRoot);
    nextCells_ = true;
    if (last_) problemOnce(saidExtra_, "builds " + next + ", past the last level");
  }
  if (diamondRoot_ && finishedFrame_ < 0) {
    // Counted afresh each frame from the inactive children. Bit positions follow child order:
    // diamond 70 is bit 6 of bits[1].
    collected_ = 0;
    held_ = {};
    std::size_t i = 0;
    for (const eng::Object* d : diamondRoot_->children()) {
      if (!d->activeSelf()) {
        ++collected_;
        if (i < 256) held_.bits[i / 64] |= std::uint64_t{1} << (i % 64);
      }
      ++i;
    }
  }

  // The finish moves the stored level on.
  if (finishedFrame_ < 0 && store.getInt(keys::ValuePlayLevel) == level_) {
    finishedFrame_ = frames_;
    if (!last_ && !nextRoot) problems_.push_back("no level string built " + next + " before the finish");
  }

  if (auto* colour = ChangeColorCamera::_instance.get(); colour && finishedFrame_ < 0) {
    if (colour->GiamToc && colour->mauTimSpeed)
      problemOnce(saidRush_, "the purple rush runs under the finish's slow-down (a Pink marker before a Violet one)" +
                                 std::string(" at ") + tileText(x_, y_));
  }
  if (auto* rig = RotationCamera::_instance.get()) {
    if (rig->rayShoot && rig->rayShootNguoc)
      problemOnce(saidTurns_, "both view turns are armed at " + tileText(x_, y_) +
                                  " (a reverse marker while the forward turn is still armed)");
  }

  PlayerController* p = PlayerController::_instance.get();
  if (!p) {
    if (!spawned_) {
      // Without a runner the run ends on frame 11. LevelValidator::measure relies on that number
      // to tell this case from a real time-out.
      if (frames_ > 10) state_ = State::Timeout;
      return;
    }
    // Gone: the stop marker of the last level, or a hazard.
    eng::Object* stop = scene.findWithTag(n::kTagStop);
    // x_ and y_ still hold the runner's last seen position, since they are written only while it
    // exists.
    const bool atStop = stop && std::hypot(stop->position().x - x_, stop->position().y - y_) < 1.0f;
    state_ = last_ && finishedLevel() && atStop ? State::Done : State::Dead;
    return;
  }
  spawned_ = true;
  const eng::Vec3 pos = p->object().position();
  // The first sighting only sets the position. Without spawnedAt_ the way from (0, 0) to the start
  // block would count as distance.
  if (spawnedAt_ && finishedFrame_ < 0) distance_ += std::hypot(pos.x - x_, pos.y - y_);
  spawnedAt_ = true;
  x_ = pos.x;
  y_ = pos.y;
  // A level other than the last is done once the stored maximum reaches the next level. This comes
  // before the bounds and speed checks, so they cannot overrule it.
  if (!last_ && store.getInt(keys::ValueMaxLevel) >= level_ + 1) {
    state_ = State::Done;
    return;
  }
  if (ownCells_ && !inBounds(x_, y_)) {
    state_ = State::Lost;
    return;
  }
  const eng::Vec2 v = p->_rb ? p->_rb->velocity() : eng::Vec2{};
  if (std::hypot(v.x, v.y) < 0.05f) {
    // Standing still before the first movement does not count, and any movement starts the count
    // again; 30 frames in a row are half a second.
    if (moved_ && ++still_ >= kStoppedFrames) state_ = State::Stopped;
  } else {
    moved_ = true;
    still_ = 0;
  }
  if (frames_ >= kLimitFrames) state_ = State::Timeout;
}

}  // namespace tapway
