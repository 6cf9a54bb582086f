#pragma once
// The camera rig's view turns and the close-up, both armed by colour markers
// and set off by taps.
//
// A turn is an animation of the rig; this component only raises and lowers
// the rig's bools "Right" and "Left" from the arrow block under the runner's
// ahead cast: a forward turn raises "Right" on an arrow pointing right and
// "Left" on one pointing left, the reverse turn the opposite bool, and an
// arrow pointing up lowers whichever turn the rig is in. The close-up
// switches the camera between a near size of 3.3 and a far size of 4.2.
// With reduced motion ("OptReduceMotion") both are shown as cuts.
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"

namespace eng {
class Camera;
class Animator;
}  // namespace eng

namespace tapway {

class RotationCamera : public eng::Component {
 public:
  static eng::Ref<RotationCamera> _instance;

  eng::Ref<eng::Camera> mainCamera;
  // Close-up rate per second: each frame closes zoomTime x frame time of
  // the remaining gap.
  float zoomTime = 5;
  float zoom1 = 3.5f;  // near size
  float zoom2 = 4.2f;  // far size
  bool isZoomin = false;
  bool isZoomOut = false;
  eng::Ref<eng::Animator> _animCam;
  bool rayShoot = false;       // forward turn armed
  bool rayShootNguoc = false;  // reverse turn armed
  bool right = false;          // an arrow at 270 may start a turn
  bool left = false;           // an arrow at 90 may start a turn
  bool mid = false;            // an arrow at 0 may end a turn
  // What the next tap does: 1 arms the forward turn, 2 the reverse turn,
  // 3 toggles the close-up, anything else nothing.
  int state = 0;

  // Sizes at or above this zoom in on a tap, sizes from kZoomInThreshold
  // down to kNoZoomBelow zoom out. Double precision on purpose: a size of
  // exactly 4.1 in single precision lies just below the double 4.1.
  static constexpr double kZoomInThreshold = 4.1;
  static constexpr double kNoZoomBelow = 3.1;
  static constexpr float kNearSize = 3.3f;
  static constexpr float kFarSize = 4.2f;
  // The rig's speed while motion is reduced: every turn clip is over in a
  // frame.
  static constexpr float kCutRigSpeed = 1000;

  void awake() override;
  void update() override;

  // One frame of the forward and of the reverse turn.
  void XoayXuoi();
  void XoayNguoc();

  // The rig as a level starts or restarts, the one way every start resets
  // it: no view turn under way ("Left" and "Right" off, the rig back in
  // "Idle"), no close-up under way, and the colour camera's level-start
  // zoom armed with no size transition running. With `disarmTurns` a view
  // turn a marker armed for the next tap is dropped too (the way back to
  // the map and the snail's start do so; a retry and a replay keep it).
  // The steps are field writes and animator settings that nothing reads
  // before the next frame, so their order among a start's other steps is
  // not seen.
  void resetRig(bool disarmTurns);

  static void describe(eng::TypeBuilder<RotationCamera>& b);

 private:
  eng::Camera& sceneMainCamera() const;
  void cutTurns(bool cut);
  void armDirection(bool reverse);
  void turnFrame(bool reverse);

  float gameRigSpeed_ = 1;  // the rig's speed the game set, while turns are cut
};

}  // namespace tapway
