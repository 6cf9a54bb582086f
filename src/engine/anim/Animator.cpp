/*
 * Plays a shared, read-only controller on one object, keeping all changing data (parameter values,
 * state, time, found objects) in the component itself. Setting a controller runs bind(), which
 * turns the tracks' paths into indices, and then restart(), which picks the default state. From
 * then on advance() drives everything: it poses the objects, fires the events passed over and
 * looks for a transition. Game code mostly leaves requests in pending_ and values_ for advance()
 * to pick up. Events call back into components, so the code after them must allow for a changed
 * animator.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/Object.h"
#include "engine/anim/AnimationSystem.h"

namespace eng {
namespace {

// Frame times are sums of floats: 36 frames of 1/60 s reach a 0.6 s clip's
// end only up to rounding. A time this close (in seconds) counts as reached,
// so the event at the end of a jump fires in the frame that ends the jump.
constexpr double kReachSlack = 1e-5;

// A looping state whose clip is much shorter than a frame would otherwise
// fire its events without bound in a single frame.
constexpr double kMaxPassesPerFrame = 64;

// With a 1 s clip, time 2.5 gives 0.5 when looping and 1 when not, so a finished clip holds its
// last pose.
double clipTime(const AnimState& s, double time) {
  if (s.loop) return std::fmod(time, s.clip.length);
  return std::min(time, s.clip.length);
}

}  // namespace

// The order must follow the enum's values, because the field parser casts the index of the
// matching name: "UnscaledTime" is found at 1.
const std::array<std::string_view, 2>& enumNames(AnimatorUpdateMode) {
  static const std::array<std::string_view, 2> names{"Normal", "UnscaledTime"};
  return names;
}

// These are properties, not plain fields, so that values from data pass through the setters, which
// rebind the controller and check the ranges.
void Animator::describe(TypeBuilder<Animator>& b) {
  b.property("controller", &Animator::setController, &Animator::controller);
  b.property("speed", &Animator::setSpeed, &Animator::speed);
  b.property("updateMode", &Animator::setUpdateMode, &Animator::updateMode);
}

void Animator::awake() { engine().animation().add(*this); }

void Animator::onDestroy() { engine().animation().remove(*this); }

void Animator::onActiveChanged(bool active) {
  if (active) restart();
}

std::string Animator::who() const { return "Animator on " + object().path(); }

bool Animator::warnOnce(const std::string& key) {
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return false;
  warned_.push_back(key);
  return true;
}

// --- Controller. ---

void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
  // The bindings' paths are views into the old controller, which this assignment may free, so
  // nothing may read them until bind() has cleared them.
  controller_ = std::move(controller);
  warned_.clear();
  bind();
  restart();
}

void Animator::bind() {
  bindings_.clear();
  tracks_.clear();
  if (!controller_) return;
  tracks_.resize(controller_->states.size());
  for (std::size_t s = 0; s < controller_->states.size(); ++s) {
    for (const AnimTrack& track : controller_->states[s].clip.tracks) {
      int b = -1;
      if (!track.target.empty()) {
        auto same =
            std::find_if(bindings_.begin(), bindings_.end(), [&](const Binding& x) { return x.path == track.target; });
        // When the path is new, this is the current size, which is the index the push_back below
        // fills. It is taken first because push_back may invalidate the iterator. Two states that
        // both animate "Rig" thus share binding 0.
        b = static_cast<int>(same - bindings_.begin());
        if (same == bindings_.end()) bindings_.push_back({track.target, {}, false});
      }
      tracks_[s].push_back({b, 0});
    }
  }
}

// Bindings that still hold an object are left alone, so only missing or destroyed ones cost
// another search.
void Animator::retryMissing(int state) {
  for (const TrackSlot& t : tracks_[static_cast<std::size_t>(state)])
    if (t.binding >= 0 && !bindings_[static_cast<std::size_t>(t.binding)].object)
      bindings_[static_cast<std::size_t>(t.binding)].lookedUp = false;
}

bool Animator::loadController(const std::string& path) {
  try {
    setController(engine().resources().get<AnimatorController>(path));
    return true;
  } catch (const DataError& e) {
    base::log::error(who() + ": controller not loaded: " + e.what());
    // Drops the previous controller too, so a failed load stops the animator instead of leaving
    // the old one playing.
    setController(nullptr);
    return false;
  }
}

// A play() still waiting is dropped here, while speed and update mode are kept. No pose is
// written; the default state shows at the next advance().
void Animator::restart() {
  values_.clear();
  state_ = -1;
  time_ = 0;
  fresh_ = true;
  pending_ = -1;
  if (!controller_) return;
  for (const auto& p : controller_->parameters) values_.push_back(p.defaultValue ? 1 : 0);
  state_ = controller_->defaultState;
  // Shown again, the animator looks again for what it could not find.
  for (Binding& b : bindings_)
    if (!b.object) b.lookedUp = false;
}

// --- Parameters. ---

int Animator::parameter(std::string_view name, AnimParameter::Type type, const char* use) const {
  // Without a controller the lookup fails silently; a wrong name or type is logged on every call.
  if (!controller_) return -1;
  int i = controller_->findParameter(name);
  if (i < 0) {
    base::log::warning(who() + ": " + use + ": controller " + controller_->path + " has no parameter \"" + std::string(name) +
                 "\"");
    return -1;
  }
  if (controller_->parameters[i].type != type) {
    base::log::warning(who() + ": " + use + ": parameter \"" + std::string(name) + "\" is a " +
                 (type == AnimParameter::Type::Bool ? "trigger" : "bool"));
    return -1;
  }
  return i;
}

void Animator::setBool(std::string_view name, bool value) {
  int i = parameter(name, AnimParameter::Type::Bool, "setBool");
  if (i >= 0) values_[i] = value ? 1 : 0;
}

bool Animator::getBool(std::string_view name) const {
  int i = parameter(name, AnimParameter::Type::Bool, "getBool");
  return i >= 0 && values_[i];
}

void Animator::setTrigger(std::string_view name) {
  int i = parameter(name, AnimParameter::Type::Trigger, "setTrigger");
  // Stays set until a transition uses it, resetTrigger() clears it or the animator starts over, so
  // it may be set well before it is needed.
  if (i >= 0) values_[i] = 1;
}

void Animator::resetTrigger(std::string_view name) {
  int i = parameter(name, AnimParameter::Type::Trigger, "resetTrigger");
  if (i >= 0) values_[i] = 0;
}

// --- Playback. ---

void Animator::play(std::string_view stateName) {
  if (!controller_) return;
  int s = controller_->findState(stateName);
  if (s < 0) {
    base::log::error(who() + ": play: controller " + controller_->path + " has no state \"" + std::string(stateName) + "\"");
    return;
  }
  // The last valid call before the animation phase wins. An unknown name has already returned, so
  // it leaves an earlier request in place.
  pending_ = s;
}

bool Animator::hasState(std::string_view stateName) const {
  return controller_ && controller_->findState(stateName) >= 0;
}

AnimatorStateInfo Animator::currentState() const {
  if (!controller_ || state_ < 0) return {};
  const AnimState& s = controller_->states[state_];
  return {s.name, s.tag, static_cast<float>(time_ / s.clip.length)};
}

void Animator::setUpdateMode(AnimatorUpdateMode mode) {
  // The enum parser casts any integer from data without a range check, so a value such as 7 can
  // arrive here.
  if (mode != AnimatorUpdateMode::Normal && mode != AnimatorUpdateMode::UnscaledTime) {
    base::log::warning(who() + ": update mode " + std::to_string(static_cast<int>(mode)) + " refused, keeping Normal");
    mode = AnimatorUpdateMode::Normal;
  }
  updateMode_ = mode;
}

void Animator::setSpeed(float speed) {
  // NaN compares false with 0, so the sign test alone would let it through and time_ would become
  // NaN for good.
  if (!std::isfinite(speed) || speed < 0) {
    base::log::warning(who() + ": speed " + printFloat(speed) + " refused, holding at 0");
    speed = 0;
  }
  speed_ = speed;
}

// --- The animation phase. ---

void Animator::enter(int state, bool pose) {
  state_ = state;
  time_ = 0;
  fresh_ = true;
  // Must come before applyPose(), whose target() skips paths already marked as looked up.
  retryMissing(state);
  if (pose) applyPose(controller_->states[state], state, 0);
}

void Animator::advance(float dt) {
  if (!controller_ || state_ < 0) return;
  // Keeps the asset alive if an event swaps the controller under us.
  const auto keep = controller_;
  if (pending_ >= 0) {
    enter(pending_, false);  // this frame's pose follows at once
    pending_ = -1;
  }
  // The index and the reference into `keep` stay usable even if an event changes state_ or
  // controller_ below.
  const int index = state_;
  const AnimState& s = keep->states[index];
  const double from = time_;
  // A negative dt counts as 0. For example, dt 0.1 with animator speed 2 and state speed 0.5 adds
  // 0.1 s. The sum is not wrapped, so fireEvents() can tell how many loop passes went by.
  time_ += static_cast<double>(std::max(dt, 0.0f)) * speed_ * s.speed;
  applyPose(s, index, time_);
  fireEvents(s, from, time_);
  fresh_ = false;
  // An event that swapped the controller or restarted the animator has the
  // last word for this frame; a play() from an event waits like any other.
  if (controller_ != keep || state_ != index) return;
  // Comes after the old state's pose and events. enter() marks the new state fresh, so its events
  // at time 0 wait for the next frame.
  takeTransition();
}

Object* Animator::target(int stateIndex, int trackIndex) {
  const int index = tracks_[static_cast<std::size_t>(stateIndex)][static_cast<std::size_t>(trackIndex)].binding;
  if (index < 0) return &object();
  Binding& b = bindings_[static_cast<std::size_t>(index)];
  if (Object* o = b.object.get()) return o;
  // Already searched without success, or the object found has since been destroyed: stay quiet
  // until retryMissing() or restart() clears the flag.
  if (b.lookedUp) return nullptr;
  b.lookedUp = true;
  Object* o = object().findPath(b.path);
  b.object = o;
  if (!o && warnOnce("target " + std::string(b.path)))
    base::log::warning(who() + ": controller " + controller_->path + " state \"" + controller_->states[stateIndex].name +
                 "\" animates \"" + std::string(b.path) + "\", which is not below it");
  return o;
}

void Animator::applyPose(const AnimState& s, int stateIndex, double time) {
  const double t = clipTime(s, time);
  for (std::size_t i = 0; i < s.clip.tracks.size(); ++i) {
    const AnimTrack& track = s.clip.tracks[i];
    Object* o = target(stateIndex, static_cast<int>(i));
    if (!o) continue;
    const Vec3 v = track.sample(t, &tracks_[static_cast<std::size_t>(stateIndex)][i].segment);
    // Only changed values are written: a write marks a physics object as
    // moved, and an idle pose should not wake its body every frame.
    auto setPos = [o](Vec3 p) {
      if (!(o->localPosition() == p)) o->setLocalPosition(p);
    };
    auto setScale = [o](Vec3 sc) {
      if (!(o->localScale() == sc)) o->setLocalScale(sc);
    };
    // Read again for each track, so single-axis tracks add up: an X track writing 3 and then a Y
    // track writing 5 leave (3, 5, old z). Single-axis tracks carry their value in v.x.
    Vec3 p = o->localPosition();
    Vec3 sc = o->localScale();
    switch (track.property) {
      case AnimProperty::LocalPosition: setPos(v); break;
      case AnimProperty::LocalPositionX:
        p.x = v.x;
        setPos(p);
        break;
      case AnimProperty::LocalPositionY:
        p.y = v.x;
        setPos(p);
        break;
      case AnimProperty::LocalPositionZ:
        p.z = v.x;
        setPos(p);
        break;
      case AnimProperty::LocalScale: setScale(v); break;
      case AnimProperty::LocalScaleX:
        sc.x = v.x;
        setScale(sc);
        break;
      case AnimProperty::LocalScaleY:
        sc.y = v.x;
        setScale(sc);
        break;
      case AnimProperty::LocalScaleZ:
        sc.z = v.x;
        setScale(sc);
        break;
      case AnimProperty::LocalEulerAnglesZ: {
        Vec3 e = o->localEulerAngles();
        // The key is wrapped before comparing, so an angle already in place can match even when
        // the key is written in another turn.
        if (e.z != wrapDegrees(v.x)) {
          e.z = v.x;
          o->setLocalEulerAngles(e);
        }
        break;
      }
      case AnimProperty::Active: {
        // Sampled values between keys need a cut-off: 0.4 is off, 0.5 is on.
        const bool on = v.x >= 0.5f;
        if (o->activeSelf() != on) o->setActive(on);
        break;
      }
    }
  }
}

void Animator::fireEvents(const AnimState& s, double from, double to) {
  const auto& events = s.clip.events;
  if (events.empty()) return;
  // Instants in (from, to], widened by the slack; on the first frame of a
  // state the start itself belongs to the pass.
  const double lower = fresh_ ? -1.0 : from + kReachSlack;
  // Both ends carry the same slack, so one frame's upper end is the next one's lower end. An event
  // at 0.2 fires in the frame that ends at 0.2 (upper 0.20001) and not in the one after it (lower
  // 0.20001).
  const double upper = to + kReachSlack;
  std::vector<const AnimEvent*> due;
  if (!s.loop) {
    for (const auto& e : events)
      if (e.time > lower && e.time <= upper) due.push_back(&e);
  } else {
    const double L = s.clip.length;
    // Passes are numbered from 0. With a 1 s clip going from 0.9 to 2.1, k runs from 0 to 2: an
    // event at 0.5 fires once, at 1.5, and one at 0 fires twice, at 1 and 2.
    double first = fresh_ ? 0 : std::floor(lower / L);
    const double last = std::floor(upper / L);
    // Keeps the latest passes and drops the earliest ones when a frame spans more than the limit.
    first = std::max(first, last - kMaxPassesPerFrame);
    for (double k = first; k <= last; ++k)
      for (const auto& e : events) {
        const double at = k * L + e.time;
        if (at > lower && at <= upper) due.push_back(&e);
      }
  }
  // The list is complete before any receiver runs, and all of it is called even if one event swaps
  // the controller; advance() keeps the clip alive meanwhile.
  for (const AnimEvent* e : due) callEvent(*e);
}

void Animator::callEvent(const AnimEvent& event) {
  // The receivers are those on the object now; a component added by one of
  // them waits for the next event.
  std::vector<Component*> receivers;
  for (const auto& c : object().components()) receivers.push_back(c.get());
  bool received = false;
  // The call stands left of the ||, so every receiver gets the event even after one has accepted
  // it.
  for (Component* c : receivers) received = c->callOperation(event.function, event.argument) || received;
  if (!received && warnOnce("event " + event.function))
    base::log::warning(who() + ": animation event \"" + event.function + "\" has no receiver on the object");
}

// The first transition in the controller's order that qualifies wins, so order in the data is
// priority.
void Animator::takeTransition() {
  const AnimatorController& c = *controller_;
  // The slack lets a 0.6 s clip at 0.599999 s count as past an exit time of 1. The value keeps
  // growing over loops, so an exit time once reached stays reached.
  const double normalized = (time_ + kReachSlack) / c.states[state_].clip.length;
  for (const AnimTransition& t : c.transitions) {
    if (t.from != AnimTransition::kAny && t.from != state_) continue;
    // Without this an "Any" transition whose bool stays true would restart
    // its state every frame.
    if (t.from == AnimTransition::kAny && t.to == state_ && !t.hasTrigger) continue;
    if (t.exitTime && normalized < *t.exitTime) continue;
    bool holds = true;
    for (const AnimCondition& cond : t.conditions) {
      const bool set = values_[cond.parameter] != 0;
      // A trigger must be set, whereas a bool must equal the wanted value, which may be false. A
      // transition without conditions holds at once.
      if (c.parameters[cond.parameter].type == AnimParameter::Type::Trigger ? !set : set != cond.equals) {
        holds = false;
        break;
      }
    }
    if (!holds) continue;
    // Triggers are used up only by the transition taken; one that failed on another condition
    // leaves them set for later.
    for (const AnimCondition& cond : t.conditions)
      if (c.parameters[cond.parameter].type == AnimParameter::Type::Trigger) values_[cond.parameter] = 0;
    enter(t.to, true);
    return;
  }
}

}  // namespace eng
