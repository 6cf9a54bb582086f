#include "camera/RotationCamera.h"

#include <optional>

#include "camera/ChangeColorCamera.h"
#include "core/GameTap.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/anim/Animator.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "player/PlayerController.h"

namespace tapway {

eng::Ref<RotationCamera> RotationCamera::_instance;

namespace {

// The collider of the runner's last ahead cast, or nullptr when it hit
// nothing (or what it hit is gone).
eng::Collider2D* hitCollider(const std::optional<eng::RaycastHit>& hit) { return hit ? hit->collider.get() : nullptr; }
[[maybe_unused]] eng::Collider2D* hitCollider(const eng::RaycastHit& hit) { return hit.collider.get(); }

eng::Collider2D* aheadCollider() { return hitCollider(PlayerController::_instance->MoveMent); }

// Arrow blocks are told apart by their z angle, compared exactly.
float arrowAngle(const eng::Collider2D& c) { return c.object().eulerAngles().z; }

}  // namespace

void RotationCamera::awake() {
  zoom1 = 3.5f;
  zoom2 = 4.2f;
  mainCamera->setOrthographic(true);
  if (!_instance) _instance = this;
}

eng::Camera& RotationCamera::sceneMainCamera() const {
  eng::Camera* camera = eng::Camera::main(engine().scene());
  if (!camera) throw eng::MissingReference("RotationCamera on " + object().path() + ": the scene has no main camera");
  return *camera;
}

void RotationCamera::update() {
  // With reduced motion the close-up and the turns are cuts: the rules
  // below run the same, only what the camera shows changes.
  const bool cut = readReduceMotion(engine().store());
  cutTurns(cut);
  const float f = cut ? 1.0f : zoomTime * engine().time().deltaTime;
  // The close-up eases from the size of the scene's main camera, which the
  // scene makes the same camera as mainCamera.
  if (isZoomin) {
    zoom1 = kNearSize;
    mainCamera->setOrthographicSize(eng::Lerp(sceneMainCamera().orthographicSize(), zoom1, f));
  } else if (isZoomOut) {
    zoom2 = kFarSize;
    mainCamera->setOrthographicSize(eng::Lerp(sceneMainCamera().orthographicSize(), zoom2, f));
  }

  // The turns act before this frame's tap is read, so a turn armed by a tap
  // starts on the next frame. Reverse first when both are armed.
  if (rayShootNguoc) XoayNguoc();
  if (rayShoot) XoayXuoi();

  // The game's tap, as the runner takes it: none while time stands still,
  // the recorded ones during a replay.
  if (!GameTap::thisFrame(engine())) return;

  // Any tap ends the level-start and game-over zooms.
  ChangeColorCamera& colour = *ChangeColorCamera::_instance;
  colour.zoomIn = false;
  colour.transition = false;

  switch (state) {
    case 3: {
      const double size = mainCamera->orthographicSize();
      if (size >= kZoomInThreshold) {
        isZoomin = true;
        isZoomOut = false;
      }
      const double again = mainCamera->orthographicSize();
      if (again >= kNoZoomBelow && again < kZoomInThreshold) {
        isZoomin = false;
        isZoomOut = true;
      }
      break;
    }
    case 2:
      rayShootNguoc = true;
      armDirection(/*reverse=*/true);
      break;
    case 1:
      rayShoot = true;
      armDirection(/*reverse=*/false);
      break;
    default: break;
  }
}

void RotationCamera::cutTurns(bool cut) {
  eng::Animator* rig = _animCam.get();
  if (!rig) return;
  // A turn clip of half a second played this fast ends within the frame it
  // starts: the view is turned, not turning. The pace the game set (the
  // colour schemes set it at any time) is kept and handed back when the
  // option goes off.
  if (cut) {
    if (rig->speed() != kCutRigSpeed) {
      gameRigSpeed_ = rig->speed();
      rig->setSpeed(kCutRigSpeed);
    }
  } else if (rig->speed() == kCutRigSpeed) {
    rig->setSpeed(gameRigSpeed_);
  }
}

void RotationCamera::armDirection(bool reverse) {
  // Without an arrow under the ahead cast the earlier arming stays.
  eng::Collider2D* hit = aheadCollider();
  if (!hit) return;
  const float z = arrowAngle(*hit);
  if (z == 270.0f) {
    mid = false;
    right = true;
    // The reverse turn also lets a later left arrow turn the rig back the
    // other way.
    left = reverse;
  } else if (z == 0.0f) {
    mid = true;
    right = false;
    left = false;
  } else if (z == 90.0f) {
    mid = false;
    right = false;
    left = true;
  }
}

void RotationCamera::turnFrame(bool reverse) {
  eng::Collider2D* hit = aheadCollider();
  if (!hit) return;
  const std::string_view raiseOnRight = reverse ? names::kRigBoolLeft : names::kRigBoolRight;
  const std::string_view raiseOnLeft = reverse ? names::kRigBoolRight : names::kRigBoolLeft;
  if (arrowAngle(*hit) == 270.0f && right) {
    _animCam->setBool(raiseOnRight, true);
  } else if (arrowAngle(*hit) == 0.0f && mid) {
    // Back to the resting view: lower the bool of the turn the rig is in.
    if (_animCam->currentState().name == names::kRigStateRotation) _animCam->setBool(names::kRigBoolRight, false);
    if (_animCam->currentState().name == names::kRigStateLeft) _animCam->setBool(names::kRigBoolLeft, false);
  } else if (arrowAngle(*hit) == 90.0f && left) {
    _animCam->setBool(raiseOnLeft, true);
  }
}

void RotationCamera::XoayXuoi() { turnFrame(/*reverse=*/false); }
void RotationCamera::XoayNguoc() { turnFrame(/*reverse=*/true); }

void RotationCamera::resetRig(bool disarmTurns) {
  _animCam->setBool(names::kRigBoolLeft, false);
  _animCam->setBool(names::kRigBoolRight, false);
  _animCam->play(names::kRigStateIdle);
  isZoomin = false;
  isZoomOut = false;
  if (disarmTurns) {
    rayShoot = false;
    rayShootNguoc = false;
  }
  ChangeColorCamera& colour = *ChangeColorCamera::_instance;
  colour.transition = false;
  colour.zoomIn = true;
  colour.isZoomIn = false;
  colour.isZoomOut = false;
}

void RotationCamera::describe(eng::TypeBuilder<RotationCamera>& b) {
  b.field("mainCamera", &RotationCamera::mainCamera);
  b.field("zoomTime", &RotationCamera::zoomTime);
  b.field("zoom1", &RotationCamera::zoom1);
  b.field("zoom2", &RotationCamera::zoom2);
  b.field("isZoomin", &RotationCamera::isZoomin);
  b.field("isZoomOut", &RotationCamera::isZoomOut);
  b.field("_animCam", &RotationCamera::_animCam);
  b.field("rayShoot", &RotationCamera::rayShoot);
  b.field("rayShootNguoc", &RotationCamera::rayShootNguoc);
  b.field("right", &RotationCamera::right);
  b.field("left", &RotationCamera::left);
  b.field("mid", &RotationCamera::mid);
  b.field("state", &RotationCamera::state);
  b.op("XoayXuoi", &RotationCamera::XoayXuoi);
  b.op("XoayNguoc", &RotationCamera::XoayNguoc);
}

}  // namespace tapway
