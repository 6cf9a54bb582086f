#pragma once
// The runner: runs by itself up, left or right along a path of blocks and
// is steered only by taps.
//
// Every frame it casts a line ahead (startTransform along its heading, as
// far as endCast) to see which block lies in front: a tap over an arrow
// block (layer "Number") turns it the way the arrow's z rotation points, a
// tap over a jump block (layer "Jump") starts one of four jumps, a tap over
// plain ground (layer "Ground") clears its heading and any armed view turn:
// it carries on the way it was going and the next turn scores no bonus. Every physics step its
// velocity and orientation follow the heading and a pending jump is fired.
// Trigger contacts decide death, diamonds, the start and finish of levels,
// the stop marker and the colour markers.
//
// Its public names (SpeedUp, CountItemsEated, isMoveCenter, ...) are the ones
// the templates and scenes set and other classes use; they are kept as the
// data spells them.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/Task.h"
#include "engine/TypeRegistry.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Sprite.h"
#include "services/SoundBase.h"

namespace eng {
class Animator;
class AudioSource;
class Store;
struct AudioClip;
}  // namespace eng

namespace tapway {

class PlayerController : public SoundBase {
 public:
  // Heading last recorded.
  enum class Direct : std::int32_t { Up = 0, Left = 1, Right = 2, JumpUp = 3 };

  static eng::Ref<PlayerController> _instance;

  // Running speed, world units per second.
  float SpeedUp = kBaseSpeed;
  // Jump variant 1 to 4; 0 until the first jump tap.
  int _randomFly = 0;
  std::vector<std::shared_ptr<const eng::AudioClip>> DeadSound;
  bool IsUp = false;
  bool IsLeft = false;
  bool IsRight = false;
  // A jump is pending: the next physics step fires it.
  bool IsJump = false;
  eng::Ref<eng::AudioSource> _audioSource;
  std::shared_ptr<const eng::AudioClip> FinishWin;
  eng::ObjectRef startTransform;                  // start of both line casts, a point on the runner
  eng::ObjectRef startTransform1;                 // end of the jump cast
  eng::ObjectRef endCast;                         // end of the ahead cast, in front of the runner
  std::shared_ptr<const eng::Sprite> GreenArrow;  // the block ahead shows this
  eng::Ref<eng::Collider2D> _box;
  eng::LayerMask LayerMask;                 // what the ahead cast sees
  std::optional<eng::RaycastHit> MoveMent;  // last ahead cast
  std::optional<eng::RaycastHit> _coinRay;  // last jump cast
  eng::Ref<eng::Rigidbody2D> _rb;
  eng::Ref<eng::Collider2D> _boxMoveMid;  // where the centring glide heads
  eng::Ref<eng::Animator> Anim;
  bool isMoveCenter = false;
  eng::Vec3 posSaveLevel;                                   // where the runner died
  int ClickAddScore = 0;                                    // score of a turn tap
  eng::Color _alpha;                                        // tint last given to a tapped block
  int ValuePlayLevel = 0;                                   // index of the level being played
  std::vector<std::shared_ptr<const eng::AudioClip>> jump;  // one per jump variant
  bool isClick = false;                                     // a tapped arrow block vanishes
  bool CheckColor = false;                                  // colour markers act normally (false: snail mode)
  std::string animStateStr;                                 // turn state at speeds up to kFastTurnSpeed
  std::string _animState2;                                  // turn state above it
  Direct _direct = Direct::Up;
  int CountItemsEated = 0;  // diamonds collected in this attempt at the level
  int CountItems = 0;       // diamonds the level holds

  // Score of a turn tap, and of a diamond.
  static constexpr int kTurnScore = 40;
  static constexpr int kDiamondScore = 10;
  // Speed a level starts at; the purple colour scheme puts the runner back
  // to it.
  static constexpr float kBaseSpeed = 2.2f;
  // Turn taps at speeds above this play the faster turn state.
  static constexpr float kFastTurnSpeed = 3.7f;
  // Speed after the stop marker and after a marker in snail mode, and what
  // the slow-down after the finish eases the runner to.
  static constexpr float kStopSpeed = 2.6f;
  // Centring glide: world units per second, and how close counts as there.
  static constexpr float kGlideSpeed = 0.7f;
  static constexpr float kGlideTolerance = 0.01f;
  // Colour markers arm the rotation this long after the contact.
  static constexpr float kColorDelay = 0.01f;
  // Blue markers arm a rotation from this level index on.
  static constexpr int kBlueRotationFromLevel = 3;
  static constexpr std::size_t kJumpClipsNeeded = 4;

  void awake() override;
  void start() override;
  void update() override;
  void fixedUpdate() override;
  void onTriggerEnter(eng::Collider2D& other) override;
  void onTriggerExit(eng::Collider2D& other) override;
  void onDestroy() override;

  // Look-ahead, jump cast and tap rules of one frame.
  void CheckRayCastAndMovement();
  // One frame of the glide toward the centre of `col`.
  void MoveCenter(eng::Ref<eng::Collider2D> col);
  // Velocity and orientation from the heading.
  void MoveUp();
  // Fires a pending jump.
  void Jump();
  // Bound to an animation event: a random snail sound.
  void PlaySnail();
  // Bound to a button or an animation event.
  void LoadScene();

  // Sets the rotation state and the colour scheme a moment after a marker.
  eng::Task ChangeColor(int state, int swithcolor);

  // The runner leaves play to one put in its place in this same frame (a
  // character swapped in, the runner after a snail): it steps down as the
  // live runner now, not when it is removed at the end of the frame, since
  // the new one takes the live place only when it is free.
  void retire();

  // Levels this runner has finished (each banked once, as it was met).
  int finishedLevels() const { return finishes_; }

  static void describe(eng::TypeBuilder<PlayerController>& b);

 private:
  void jumpCast();
  void tapRules();
  void highlight(eng::Object& block) const;
  void tint(eng::Object& block) const;
  void showDiamonds();

  void die();
  void collectDiamond(eng::Collider2D& diamond);
  // The progress point the flag marks after a death (while recording is on).
  void recordProgress(eng::Collider2D& other);
  void levelUp(eng::Collider2D& startBlock);
  void finish(eng::Collider2D& finishLine);
  void stop();

  // Banks the finish of level n: its index, its record and the diamonds,
  // with `maxLevel` the highest level reached (read in range).
  void bank(int n, int maxLevel);

  // The level whose start block this runner crossed, and so counted its
  // diamonds; none for a runner placed on the finish (the snail's
  // hand-over) and after a finish.
  std::optional<int> countedLevel_;
  // The level this runner finished last, and how many it finished.
  std::optional<int> bankedLevel_;
  int finishes_ = 0;
  // Physics steps since this runner crossed the start block it counted,
  // and the store the run counts in (a replay's is a stand-in, gone back
  // by the time its runner is removed: that runner counts nothing then).
  int runSteps_ = 0;
  const eng::Store* runStore_ = nullptr;
  // True when `tag` is a colour marker (and its rule ran).
  bool colourMarker(const std::string& tag);
  void resetCameraRig();
};

// Names of the headings, for data files and printed state.
const std::array<std::string_view, 4>& enumNames(PlayerController::Direct);

}  // namespace tapway
