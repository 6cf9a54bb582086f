#include "app/autoplay/HumanModel.h"

#include <cmath>

#include "app/autoplay/Autoplayer.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/physics/PhysicsWorld.h"
#include "player/PlayerController.h"

namespace tapway {

namespace {
// The bot's moment: the block's near face within this many steps of the
// cast's start (see Autoplayer).
constexpr double kBotSteps = 2.5;
}  // namespace

HumanModel::HumanModel(HumanSkill skill, std::uint64_t seed) : skill_(skill), random_(seed) {}

double HumanModel::drawSteps() {
  // Box-Muller on two draws of the game's random source; u1 kept off 0.
  const double u1 = (static_cast<double>(random_.next() >> 11) + 0.5) / 9007199254740992.0;
  const double u2 = static_cast<double>(random_.next() >> 11) / 9007199254740992.0;
  const double z = std::sqrt(-2.0 * std::log(u1)) * std::cos(2.0 * M_PI * u2);
  return (-skill_.leadMs + skill_.spreadMs * z) / kStepMs;
}

int HumanModel::drawFrames() { return static_cast<int>(std::lround(drawSteps() / kStepsPerFrame)); }

bool HumanModel::shouldTap(eng::Engine& engine) {
  PlayerController* runner = PlayerController::_instance.get();
  if (!runner) return false;
  const eng::Vec3 at = runner->object().position();
  const float step = runnerPace(*runner) * engine.time().fixedDeltaTime;

  // A new block in view: note where it is and draw this tap's error.
  if (runner->MoveMent) {
    eng::Object* seen = runner->MoveMent->object();
    const int number = engine.layers().find(names::kLayerNumber);
    const int jump = engine.layers().find(names::kLayerJump);
    if (seen && (seen->layer() == number || seen->layer() == jump) && eng::ObjectRef(seen) != block_ &&
        eng::ObjectRef(seen) != lastTapped_) {
      block_ = seen;
      blockX_ = seen->position().x;
      blockY_ = seen->position().y;
      headingX_ = runner->IsLeft ? -1.f : runner->IsRight ? 1.f : 0.f;
      headingY_ = headingX_ == 0 ? 1.f : 0.f;
      const float along = (blockX_ - at.x) * headingX_ + (blockY_ - at.y) * headingY_;
      // Runner-to-block distance when the bot would tap, shifted by the error.
      const float offset = along - runner->MoveMent->distance;
      aimAlong_ = offset + static_cast<float>((kBotSteps - drawSteps()) * step);
    }
  }
  if (!block_) return false;
  const float along = (blockX_ - at.x) * headingX_ + (blockY_ - at.y) * headingY_;
  if (along > aimAlong_) return false;
  lastTapped_ = block_;
  block_ = {};
  return true;
}

}  // namespace tapway
