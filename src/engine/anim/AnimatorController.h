#pragma once
// Animation controllers: the state machines behind the runner's jumps and
// turns, the camera rig's turns and the menus' small show/hide animations.
//
// A controller is the asset assets/<path>.json:
//
//   {
//     "parameters": [{"name": "Right", "type": "bool", "default": false},
//                    {"name": "Fly", "type": "trigger"}],
//     "defaultState": "Idle",                  (optional: the first state)
//     "states": [
//       {"name": "Idle", "tag": "", "speed": 1, "loop": true,
//        "clip": {"length": 1.0, "tracks": [...], "events": [...]}},
//       {"name": "Jump1", "tag": "Fly1", "clip": {"length": 0.6,
//        "tracks": [
//          {"target": "Body", "property": "localPosition.y",
//           "keys": [[0, 0], [0.3, 0.8], [0.6, 0]]},
//          {"target": "", "property": "localScale",
//           "keys": [[0, [1, 1, 1]], [0.3, [1.2, 1.2, 1]], [0.6, [1, 1, 1]]]}],
//        "events": [{"time": 0.6, "function": "Landed", "argument": 3}]}}
//     ],
//     "transitions": [
//       {"from": "Idle", "to": "Rotation", "conditions": [{"parameter": "Right", "equals": true}]},
//       {"from": "Any", "to": "Jump1", "conditions": [{"parameter": "Fly"}]},
//       {"from": "Jump1", "to": "Run", "exitTime": 1.0}
//     ]
//   }
//
// Parameters: "bool" (with an optional "default", false when left out) or
//   "trigger" (a one-shot flag that stays set until a transition uses it).
// States: "tag" (default ""), "speed" (>= 0, default 1), "loop" (default
//   false: the last pose holds once the clip ends). A state without a clip
//   does nothing for 1 s of normalised time.
// Clip: "length" in seconds (> 0). Times of keys and events lie in
//   [0, length].
// Tracks: "target" is "" for the animator's own object or a child path below
//   it ("Body/Sprite"). Properties:
//     "localPosition", "localScale"            value [x, y, z]
//     "localPosition.x" (.y, .z), "localScale.x" (.y, .z)   a number
//     "localEulerAngles.z"                     degrees, a number
//     "active"                                 0/1 or false/true, a step
//   Keys are [time, value] in time order (equal times make a jump) and are
//   interpolated linearly; angles interpolate as plain numbers, so 0 -> 350
//   sweeps the long way round, as the data says.
// Events: {"time", "function", "argument"}: at that clip time the operation
//   "function" is called on every component of the animator's object that
//   has it, with the argument (a whole number, a number, a text, or none).
//   A looping state fires its events again on each loop.
// Transitions: "from" a state name or "Any", "to" a state name. All
//   "conditions" must hold: {"parameter": boolName, "equals": true|false} or
//   {"parameter": triggerName} (the trigger is used up by the transition).
//   "exitTime" is the normalised time of the source state (1.0 = its end)
//   from which the transition may be taken; with conditions as well, both
//   are needed. A transition needs conditions, an exitTime, or both.
//   Transitions are instant. They are tried in list order and at most one
//   is taken per frame. A transition from "Any" into the state that is
//   already playing is skipped unless it has a trigger (which then restarts
//   the state: a second jump tap replays the jump).
//
// Every entry is checked when the file is read; a bad one is refused with
// a DataError naming the file and the entry, e.g.
//   Animations/Rig.json: states[2].clip.tracks[0]: unknown property "rotation"
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/TypeRegistry.h"

namespace eng {

class Resources;

struct AnimParameter {
  enum class Type { Bool, Trigger };
  std::string name;
  Type type = Type::Bool;
  bool defaultValue = false;
};

enum class AnimProperty {
  LocalPosition,
  LocalPositionX,
  LocalPositionY,
  LocalPositionZ,
  LocalScale,
  LocalScaleX,
  LocalScaleY,
  LocalScaleZ,
  LocalEulerAnglesZ,
  Active,
};

struct AnimKey {
  double time = 0;
  Vec3 value;  // scalar properties use x
};

struct AnimTrack {
  std::string target;  // "" = the animator's own object
  AnimProperty property = AnimProperty::LocalPosition;
  std::vector<AnimKey> keys;  // never empty, in time order
  // The value at a clip time (held before the first key and after the last).
  // `segment`, when given, is where the last sample of this track was found:
  // a clip that plays forward finds its keys without a search, and the
  // index is updated for the next frame.
  Vec3 sample(double time, std::uint32_t* segment = nullptr) const;
};

struct AnimEvent {
  double time = 0;
  std::string function;
  OpArg argument;
};

struct AnimClip {
  double length = 1;
  std::vector<AnimTrack> tracks;
  std::vector<AnimEvent> events;  // sorted by time, file order among equals
};

struct AnimState {
  std::string name;
  std::string tag;
  float speed = 1;
  bool loop = false;
  AnimClip clip;
};

struct AnimCondition {
  int parameter = 0;   // index into parameters
  bool equals = true;  // bools only
};

struct AnimTransition {
  static constexpr int kAny = -1;
  int from = kAny;  // state index or kAny
  int to = 0;
  std::vector<AnimCondition> conditions;
  std::optional<double> exitTime;
  bool hasTrigger = false;  // one of the conditions is a trigger
};

struct AnimatorController {
  std::string path;  // resource path it was loaded from
  std::vector<AnimParameter> parameters;
  std::vector<AnimState> states;  // never empty
  std::vector<AnimTransition> transitions;
  int defaultState = 0;

  int findState(std::string_view name) const;      // -1 when missing
  int findParameter(std::string_view name) const;  // -1 when missing
};

// Reads a controller from its JSON text; `file` names it in errors
// ("Animations/Rig.json"). Throws DataError.
AnimatorController parseAnimatorController(std::string_view text, const std::string& file);
// The loader behind resources.get<AnimatorController>(path).
std::shared_ptr<const AnimatorController> loadAnimatorController(Resources& resources, const std::string& path);

// An "Animator" field holds the controller's resource path; the controller is
// read (and checked) together with the file that names it. "" is none.
template <>
struct FieldTraits<std::shared_ptr<const AnimatorController>> {
  static std::shared_ptr<const AnimatorController> parse(const Json& j, ParseContext& ctx);
  static std::string print(const std::shared_ptr<const AnimatorController>& c) {
    return c ? c->path : std::string("<none>");
  }
};

}  // namespace eng
