#pragma once
// The "Animator" component: plays an animation controller (see
// AnimatorController.h for the data) on its object and the children below it.
//
// Data: {"type": "Animator", "controller": "Animations/Runner", "speed": 1,
//        "updateMode": "Normal"}
//
// "updateMode" "Normal" (the default) runs on the game's scaled time, so a
// time scale of 0 holds the pose; "UnscaledTime" runs on real frame time, for
// a panel that animates while the game is frozen under it.
//
// Each frame, in the animation phase (after the frame updates, see Engine.h),
// an active animator:
//   1. enters the state asked for by play(), if any;
//   2. moves the state's time on by dt x animator speed x state speed;
//   3. applies the state's tracks at the new time;
//   4. fires the events the time passed over (one pass over a time fires
//      its event once; events at 0 fire on the first frame of the state);
//   5. takes at most one transition; the new state's tracks are applied at
//      time 0 at once, and its time starts moving on the next frame.
// So play(), setBool() and setTrigger() from game code take effect at the
// next animation phase, and currentState() reports the new state right after
// the frame that took the transition.
//
// Each child path the tracks name is looked up once and then held by a
// handle (a path named by several states or tracks is still one lookup). A
// path with no object below the animator, or whose object has been
// destroyed, is looked up again when a state that animates it is entered
// or the animator starts over, not every frame.
//
// Names that the controller does not have are logged (a warning for
// parameters, an error for play) and change nothing. An animator without a
// controller, or whose controller failed to load, does nothing.
// As in common engines, an animator that is switched off and on again (its
// object or a parent) starts over: default state, parameters at their
// defaults. A panel shown again replays its opening animation.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"
#include "engine/anim/AnimatorController.h"

namespace eng {

// Which clock an animator runs on.
enum class AnimatorUpdateMode { Normal, UnscaledTime };
const std::array<std::string_view, 2>& enumNames(AnimatorUpdateMode);

struct AnimatorStateInfo {
  std::string name;  // "" without a controller
  std::string tag;
  // Time in the state over the state's length: 1 at the end of the first
  // pass; it keeps growing (a looping state reads 2.5 half-way through its
  // third pass).
  float normalizedTime = 0;
};

class Animator : public Component {
 public:
  static void describe(TypeBuilder<Animator>& b);

  // --- Controller. ---
  std::shared_ptr<const AnimatorController> controller() const { return controller_; }
  // Starts over in the controller's default state, parameters at defaults.
  void setController(std::shared_ptr<const AnimatorController> controller);
  // Loads assets/<path>.json; on failure logs the error, keeps no controller
  // and returns false.
  bool loadController(const std::string& path);

  // --- Parameters. ---
  void setBool(std::string_view name, bool value);
  bool getBool(std::string_view name) const;
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);

  // --- Playback. ---
  // Jumps to the start of the state at the next animation phase (even when
  // it is the state already playing).
  void play(std::string_view stateName);
  bool hasState(std::string_view stateName) const;
  AnimatorStateInfo currentState() const;
  float speed() const { return speed_; }
  // 0 pauses. Negative speeds are refused (logged, held at 0): no clip of
  // the game plays backwards.
  void setSpeed(float speed);
  AnimatorUpdateMode updateMode() const { return updateMode_; }
  void setUpdateMode(AnimatorUpdateMode mode);

  // Component hooks.
  void awake() override;
  void onDestroy() override;
  void onActiveChanged(bool active) override;

 private:
  friend class AnimationSystem;
  // A child path the controller animates, and the object found there.
  struct Binding {
    std::string_view path;  // into the controller, which the animator holds
    ObjectRef object;
    bool lookedUp = false;  // found, or missing until a state using it is entered
  };
  void advance(float dt);
  void bind();
  // Forgets the misses of the bindings `state` uses, so entering it looks again.
  void retryMissing(int state);
  void restart();
  // Enters a state at time 0; `pose` applies its tracks at 0 now.
  void enter(int state, bool pose);
  void applyPose(const AnimState& state, int stateIndex, double time);
  void fireEvents(const AnimState& state, double from, double to);
  void callEvent(const AnimEvent& event);
  void takeTransition();
  Object* target(int stateIndex, int trackIndex);
  // The parameter `name` of the given type, or nullptr after a warning.
  int parameter(std::string_view name, AnimParameter::Type type, const char* use) const;
  std::string who() const;
  bool warnOnce(const std::string& key);

  std::shared_ptr<const AnimatorController> controller_;
  float speed_ = 1;
  AnimatorUpdateMode updateMode_ = AnimatorUpdateMode::Normal;
  std::vector<char> values_;  // per parameter: a bool's value, or a trigger being set
  int state_ = -1;
  double time_ = 0;    // seconds of clip time in the state, not wrapped
  bool fresh_ = true;  // no frame has run in this state yet
  int pending_ = -1;   // state asked for by play()
  // What an animator keeps per track of a state.
  struct TrackSlot {
    int binding = -1;           // index in bindings_, -1 for the animator's own object
    std::uint32_t segment = 0;  // the keys last sampled (see AnimTrack::sample)
  };
  std::vector<Binding> bindings_;               // per distinct child path
  std::vector<std::vector<TrackSlot>> tracks_;  // per state, per track
  std::vector<std::string> warned_;
};

}  // namespace eng
