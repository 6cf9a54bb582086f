#pragma once
// A small play scene for the runner's tests: the camera rig (rotation,
// follow and colour scheme cameras), the score counters, the effects player
// with its toggle, and a runner cloned from a template with the real
// collider, body, animator and audio source. Blocks are static colliders
// placed in code.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/Math.h"

namespace eng {
class Animator;
class AudioSource;
class BoxCollider2D;
class Camera;
class Text;
}  // namespace eng

namespace tapway {
class ChangeColorCamera;
class FollowCamera;
class PlayerController;
class RotationCamera;
class ScoreManager;
class SoundManager;
}  // namespace tapway

namespace tapway::test {

// One step of a 60 Hz display.
inline constexpr double kFrame = 1.0 / 60;

class PlayWorld {
 public:
  explicit PlayWorld(std::uint64_t seed = 1);
  ~PlayWorld();

  // The runner's template (JSON text): a 0.4 box with a trigger collider,
  // a body, an animator and an audio source; both casts run from its centre
  // to 0.8 ahead.
  static std::string runnerTemplate();
  // Clones a runner template at `at` and runs its first frame (creation,
  // first activation, one look-ahead), so it heads up from here on.
  PlayerController& spawnRunner(eng::Vec3 at = {0, 0, 0}, const std::string& templateText = runnerTemplate());
  // Only the clone: created, not yet activated.
  PlayerController& cloneRunner(eng::Vec3 at = {0, 0, 0}, const std::string& templateText = runnerTemplate());

  // A static box collider on `layer` (a layer name, "" for the default)
  // with a sprite renderer, placed before its collider is made.
  eng::Object& block(const std::string& name, const std::string& tag, const std::string& layer, eng::Vec3 at,
                     float zDegrees = 0, eng::Vec2 size = {0.5f, 0.5f}, bool trigger = true,
                     eng::Object* parent = nullptr);
  eng::BoxCollider2D& colliderOf(eng::Object& o);

  void frame(double seconds = kFrame) { engine->frame(seconds); }
  void frames(int n, double seconds = kFrame) {
    for (int i = 0; i < n; ++i) frame(seconds);
  }
  // One frame with a tap in it.
  void tap(double seconds = kFrame) {
    engine->input().tap();
    frame(seconds);
  }

  std::string scoreLabel() const;
  std::string diamondLabel() const;
  std::string totalLabel() const;

  std::unique_ptr<eng::Engine> engine;
  RotationCamera* rig = nullptr;
  ChangeColorCamera* colour = nullptr;
  FollowCamera* follow = nullptr;
  ScoreManager* score = nullptr;
  SoundManager* sound = nullptr;
  eng::AudioSource* effects = nullptr;  // the sound manager's source
  eng::Animator* rigAnim = nullptr;
  eng::Camera* camera = nullptr;
  PlayerController* runner = nullptr;
};

}  // namespace tapway::test
