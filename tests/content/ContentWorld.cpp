/*
 * Sets up engines on the real content for tests and plays levels in them with a bot. playGame
 * loads nothing itself: each frame it reads the block in the current runner's MoveMent, and taps
 * if the plan wants that block and tapNow accepts the distance to it.
 */
#include "content/ContentWorld.h"

#include <cmath>
#include <stdexcept>

#include "app/GameTypes.h"
#include "core/SceneContract.h"
#include "engine/Layers.h"
#include "engine/physics/PhysicsWorld.h"
#include "levels/LevelLoader.h"
#include "player/PlayerController.h"
#include "support/TestEngine.h"

namespace tapway::test {

std::unique_ptr<eng::Engine> makeContentEngine(std::uint64_t seed) {
  auto e = makeEngine(assetsDir(), seed);
  registerGameTypes(e->types());
  return e;
}

std::vector<eng::Object*> buildAllLevels(eng::Engine& e) {
  e.newEmptyScene();
  eng::Object* o = e.scene().createObject("LevelLoader");
  LevelLoader* loader = e.scene().addComponent<LevelLoader>(*o);
  std::vector<eng::Object*> roots;
  // A gap in the numbering ends the list: with texts for 1, 2 and 4, only 1 and 2 are built.
  for (int level = 1; e.resources().text(names::levelDataPath(names::levelString(level))); ++level) {
    loader->InitiateLevel(names::levelString(level));
    eng::Object* root = e.scene().find(names::levelString(level));
    if (!root) throw std::runtime_error("no root object for " + names::levelString(level));
    roots.push_back(root);
  }
  return roots;
}

namespace {

// Whether a tap now, seen this frame at along-track position `s` (runner
// centre relative to the block's centre, negative before it), fits `timing`.
// `nearFace` is where the block's collider begins (negative), `step` the
// runner's move per physics step: the tap is read next frame, after at most
// one more step.
bool tapNow(Timing timing, float s, float nearFace, float step) {
  switch (timing) {
    case Timing::Early: return true;
    // With nearFace -0.5 and step 0.1, Middle opens at s = -0.85 and Late at -0.7; any later s
    // fits too, so a frame that jumps past the threshold still taps.
    case Timing::Middle: return s >= nearFace - 0.35f;
    case Timing::Late: return s >= nearFace - 2 * step;
  }
  return false;
}

eng::Vec2 headingOfTag(const std::string& tag) {
  if (tag == names::kTagLeft) return {-1, 0};
  if (tag == names::kTagRight) return {1, 0};
  return {0, 1};
}

}  // namespace

PlayResult playGame(eng::Engine& e, TapPlan plan, double seconds, const std::function<bool(eng::Engine&)>& until) {
  const int number = e.layers().find(names::kLayerNumber);
  const int jumpLayer = e.layers().find(names::kLayerJump);
  PlayResult r;
  bool seen = false;
  const eng::Object* lastTarget = nullptr;
  const int frames = static_cast<int>(seconds * 60);
  for (int f = 0; f < frames; ++f) {
    PlayerController* p = PlayerController::_instance.get();
    // A runner that has not appeared yet is waited for; only one seen earlier counts as gone.
    if (!p && seen) {
      r.runnerGone = true;
      return r;
    }
    if (p) {
      seen = true;
      r.last = p->object().position();
      const eng::Vec2 v = p->_rb ? p->_rb->velocity() : eng::Vec2{};
      const float speed = std::hypot(v.x, v.y);
      eng::Object* block = p->MoveMent ? p->MoveMent->object() : nullptr;
      if (block && block != lastTarget && speed > 0.01f) {
        const eng::Vec2 d{v.x / speed, v.y / speed};
        const bool turn = block->layer() == number;
        const eng::Vec2 to = headingOfTag(block->tag());
        // The sum is 0 for the same heading and 2 for a quarter turn, so a slightly tilted
        // velocity still counts as on course.
        const bool wanted = turn ? plan.turn && std::fabs(to.x - d.x) + std::fabs(to.y - d.y) > 0.5f
                                 : block->layer() == jumpLayer && plan.jump;
        if (wanted) {
          const eng::Bounds b = block->getComponent<eng::Collider2D>()->bounds();
          const float s = (r.last.x - b.center.x) * d.x + (r.last.y - b.center.y) * d.y;
          const float nearFace = -(std::fabs(d.x) * b.extents().x + std::fabs(d.y) * b.extents().y);
          const float step = speed * e.time().fixedDeltaTime;
          if (tapNow(turn ? plan.turns : plan.jumps, s, nearFace, step)) {
            e.input().tap();
            // Set only on a tap, so a block still too far off is judged again next frame, while a
            // tapped one gets no second tap as long as it stays the target.
            lastTarget = block;
            ++(turn ? r.turnTaps : r.jumpTaps);
          }
        }
      }
    }
    e.frame(1.0 / 60);
    // Asked before the next look at the runner, so a run ended here leaves runnerGone false.
    if (until && until(e)) return r;
  }
  return r;
}

}  // namespace tapway::test
