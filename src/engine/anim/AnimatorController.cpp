/*
 * Turns the JSON text of an animation controller into a checked AnimatorController and samples its
 * tracks at a given clip time. Loading runs from the field parser through the resource cache to a
 * loader that reads the file, parses the text and hands the JSON tree to a one-use reader. The
 * reader fills the controller in dependency order, so that names in transitions become indexes
 * into lists that are already complete. A bad entry raises DataError, so a caller never gets a
 * half-built controller. Sampling can then rely on what the reader enforced: tracks have at least
 * one key, in time order.
 */
#include "engine/anim/AnimatorController.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <sstream>

#include "engine/JsonText.h"
#include "engine/Resources.h"

namespace eng {
namespace {

// Reads one controller file; every message starts with the file and the entry.
class ControllerReader {
 public:
  explicit ControllerReader(std::string file) : file_(std::move(file)) {}

  // Parameters and states must be read before the default state and the transitions, which look
  // names up in them. Each helper gets the partly built controller, so an entry sees only those
  // before it.
  AnimatorController read(const Json& root) {
    AnimatorController c;
    if (!root.is_object()) fail("", "expected an object");
    checkKeys(root, "", {"parameters", "defaultState", "states", "transitions"});

    if (auto* ps = member(root, "parameters")) {
      if (!ps->is_array()) fail("parameters", "expected a list");
      for (std::size_t i = 0; i < ps->size(); ++i) c.parameters.push_back(parameter((*ps)[i], c, i));
    }

    const Json* ss = member(root, "states");
    // Unlike the other lists this one is required. With at least one state, the index 0 that
    // defaultState starts with is valid even when the file names no default.
    if (!ss || !ss->is_array() || ss->empty()) fail("states", "expected a list of at least one state");
    for (std::size_t i = 0; i < ss->size(); ++i) c.states.push_back(state((*ss)[i], c, i));

    if (auto* d = member(root, "defaultState")) {
      if (!d->is_string()) fail("defaultState", "expected a state name");
      c.defaultState = c.findState(d->get<std::string>());
      if (c.defaultState < 0) fail("defaultState", "no state named \"" + d->get<std::string>() + "\"");
    }

    if (auto* ts = member(root, "transitions")) {
      if (!ts->is_array()) fail("transitions", "expected a list");
      for (std::size_t i = 0; i < ts->size(); ++i) c.transitions.push_back(transition((*ts)[i], c, i));
    }
    return c;
  }

 private:
  // Builds messages such as "Animations/Rig.json: states[2].clip: missing "length""; an empty
  // `where` means the root and drops the middle part. Being noreturn, it lets callers use a value
  // right after the check, and lets property() end without a return.
  [[noreturn]] void fail(const std::string& where, const std::string& message) const {
    throw DataError(file_ + ": " + (where.empty() ? "" : where + ": ") + message);
  }

  // The pointer refers into `j` and must not outlive it. A key that is present with a null value
  // still gives a pointer, so null is not the same as leaving the key out.
  static const Json* member(const Json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : &*it;
  }

  // Unknown keys are refused: a misspelt "exitTime" would otherwise turn an
  // exit transition into one that never fires.
  void checkKeys(const Json& j, const std::string& where, std::initializer_list<std::string_view> allowed) const {
    for (auto it = j.begin(); it != j.end(); ++it)
      if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
        fail(where, "unknown key \"" + it.key() + "\"");
  }

  const Json& object(const Json& j, const std::string& where) const {
    if (!j.is_object()) fail(where, "expected an object");
    return j;
  }

  std::string name(const Json& j, const char* key, const std::string& where) const {
    const Json* v = member(j, key);
    if (!v || !v->is_string() || v->get<std::string>().empty())
      fail(where, std::string("\"") + key + "\" must be a non-empty text");
    return v->get<std::string>();
  }

  // The float limit applies even where the result stays a double, such as times, so that callers
  // can narrow without overflow: 1e39 is a finite double but is refused here.
  double number(const Json& j, const std::string& where) const {
    if (!j.is_number()) fail(where, "expected a number");
    double d = j.get<double>();
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) fail(where, "number out of range");
    return d;
  }

  bool boolean(const Json& j, const std::string& where) const {
    if (!j.is_boolean()) fail(where, "expected true or false");
    return j.get<bool>();
  }

  AnimParameter parameter(const Json& j, const AnimatorController& c, std::size_t i) const {
    const std::string where = "parameters[" + std::to_string(i) + "]";
    object(j, where);
    checkKeys(j, where, {"name", "type", "default"});
    AnimParameter p;
    p.name = name(j, "name", where);
    // `c` holds only the earlier parameters, so of two equal names the later entry is the one
    // reported. Unique names keep findParameter unambiguous.
    if (c.findParameter(p.name) >= 0) fail(where, "a second parameter named \"" + p.name + "\"");
    const Json* t = member(j, "type");
    if (!t || !t->is_string()) fail(where, "\"type\" must be \"bool\" or \"trigger\"");
    if (*t == "bool") {
      p.type = AnimParameter::Type::Bool;
      if (auto* d = member(j, "default")) p.defaultValue = boolean(*d, where + ".default");
    } else if (*t == "trigger") {
      p.type = AnimParameter::Type::Trigger;
      if (member(j, "default")) fail(where, "a trigger has no default");
    } else {
      fail(where, "unknown type \"" + t->get<std::string>() + "\" (expected \"bool\" or \"trigger\")");
    }
    return p;
  }

  AnimState state(const Json& j, const AnimatorController& c, std::size_t i) const {
    const std::string where = "states[" + std::to_string(i) + "]";
    object(j, where);
    checkKeys(j, where, {"name", "tag", "speed", "loop", "clip"});
    AnimState s;
    s.name = name(j, "name", where);
    // transition() takes "Any" in "from" as the wildcard before it looks at state names, so a
    // state with this name could never be chosen as a source.
    if (s.name == "Any") fail(where, "\"Any\" is reserved for transitions from every state");
    if (c.findState(s.name) >= 0) fail(where, "a second state named \"" + s.name + "\"");
    if (auto* t = member(j, "tag")) {
      if (!t->is_string()) fail(where + ".tag", "expected a text");
      s.tag = t->get<std::string>();
    }
    if (auto* sp = member(j, "speed")) {
      // The game never plays a clip backwards; a negative speed is a typo.
      double v = number(*sp, where + ".speed");
      if (v < 0) fail(where + ".speed", "must not be negative");
      s.speed = static_cast<float>(v);
    }
    if (auto* l = member(j, "loop")) s.loop = boolean(*l, where + ".loop");
    // Without a clip the state keeps a default AnimClip: length 1, no tracks and no events.
    if (auto* cl = member(j, "clip")) s.clip = clip(*cl, where + ".clip");
    return s;
  }

  // The length is read first because every key and event time is checked against it.
  AnimClip clip(const Json& j, const std::string& where) const {
    object(j, where);
    checkKeys(j, where, {"length", "tracks", "events"});
    AnimClip clip;
    const Json* len = member(j, "length");
    if (!len) fail(where, "missing \"length\"");
    clip.length = number(*len, where + ".length");
    if (clip.length <= 0) fail(where + ".length", "must be more than 0");
    if (auto* ts = member(j, "tracks")) {
      if (!ts->is_array()) fail(where + ".tracks", "expected a list");
      for (std::size_t i = 0; i < ts->size(); ++i)
        clip.tracks.push_back(track((*ts)[i], clip.length, where + ".tracks[" + std::to_string(i) + "]"));
    }
    if (auto* es = member(j, "events")) {
      if (!es->is_array()) fail(where + ".events", "expected a list");
      for (std::size_t i = 0; i < es->size(); ++i)
        clip.events.push_back(event((*es)[i], clip.length, where + ".events[" + std::to_string(i) + "]"));
      // Events may be listed in any order, unlike keys, which are refused when out of order.
      // Events at 0.6, 0.2, 0.6 become 0.2, 0.6, 0.6, with the two at 0.6 still in file order.
      std::stable_sort(clip.events.begin(), clip.events.end(),
                       [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    }
    return clip;
  }

  // Decides the shape of a key's value: these two take [x, y, z], the others a single value kept
  // in x.
  static bool isVector(AnimProperty p) { return p == AnimProperty::LocalPosition || p == AnimProperty::LocalScale; }

  // The match is exact, so "localposition" or "localEulerAngles.x" ends in the error below.
  AnimProperty property(const Json& j, const std::string& where) const {
    static const std::pair<std::string_view, AnimProperty> kNames[] = {
        {"localPosition", AnimProperty::LocalPosition},
        {"localPosition.x", AnimProperty::LocalPositionX},
        {"localPosition.y", AnimProperty::LocalPositionY},
        {"localPosition.z", AnimProperty::LocalPositionZ},
        {"localScale", AnimProperty::LocalScale},
        {"localScale.x", AnimProperty::LocalScaleX},
        {"localScale.y", AnimProperty::LocalScaleY},
        {"localScale.z", AnimProperty::LocalScaleZ},
        {"localEulerAngles.z", AnimProperty::LocalEulerAnglesZ},
        {"active", AnimProperty::Active},
    };
    if (!j.is_string()) fail(where, "\"property\" must be a text");
    for (const auto& [n, p] : kNames)
      if (n == j.get<std::string>()) return p;
    fail(where, "unknown property \"" + j.get<std::string>() + "\"");
  }

  AnimTrack track(const Json& j, double length, const std::string& where) const {
    object(j, where);
    checkKeys(j, where, {"target", "property", "keys"});
    AnimTrack t;
    if (auto* target = member(j, "target")) {
      if (!target->is_string()) fail(where + ".target", "expected a child path or \"\"");
      t.target = target->get<std::string>();
    }
    const Json* p = member(j, "property");
    if (!p) fail(where, "missing \"property\"");
    // The property has to be known before the keys are read, since it decides which values they
    // may hold.
    t.property = property(*p, where);
    const Json* keys = member(j, "keys");
    if (!keys || !keys->is_array() || keys->empty())
      fail(where, "\"keys\" must be a list of at least one [time, value]");
    for (std::size_t i = 0; i < keys->size(); ++i) {
      const std::string kw = where + ".keys[" + std::to_string(i) + "]";
      const Json& k = (*keys)[i];
      if (!k.is_array() || k.size() != 2) fail(kw, "expected [time, value]");
      AnimKey key;
      key.time = number(k[0], kw);
      if (key.time < 0 || key.time > length) fail(kw, "time " + k[0].dump() + " is outside the clip (0 to its length)");
      // Equal times pass. With keys [0.3, 0] and [0.3, 1] in the middle of a track, sample() at
      // 0.3 uses the later one, which gives the jump.
      if (!t.keys.empty() && key.time < t.keys.back().time) fail(kw, "keys are not in time order");
      const Json& v = k[1];
      if (isVector(t.property)) {
        if (!v.is_array() || v.size() != 3) fail(kw, "expected a value [x, y, z]");
        key.value = {static_cast<float>(number(v[0], kw)), static_cast<float>(number(v[1], kw)),
                     static_cast<float>(number(v[2], kw))};
      } else if (t.property == AnimProperty::Active) {
        // Both spellings end up as exactly 0 or 1 in x. The number is compared by value, so 1.0 is
        // accepted and 0.5 is refused.
        if (v.is_boolean())
          key.value.x = v.get<bool>() ? 1.0f : 0.0f;
        else if (v.is_number() && (v == 0 || v == 1))
          key.value.x = v.get<float>();
        else
          fail(kw, "expected 0, 1, false or true");
      } else {
        key.value.x = static_cast<float>(number(v, kw));
      }
      t.keys.push_back(key);
    }
    return t;
  }

  AnimEvent event(const Json& j, double length, const std::string& where) const {
    object(j, where);
    checkKeys(j, where, {"time", "function", "argument"});
    AnimEvent e;
    const Json* t = member(j, "time");
    if (!t) fail(where, "missing \"time\"");
    e.time = number(*t, where + ".time");
    if (e.time < 0 || e.time > length) fail(where + ".time", "outside the clip (0 to its length)");
    e.function = name(j, "function", where);
    // A null argument is accepted and leaves the event with its default argument, just as leaving
    // the key out does.
    if (auto* a = member(j, "argument")) {
      // Whole numbers must be tested first, because is_number() is true for them too. The spelling
      // in the file picks the type: 3 is kept as an int, 3.0 as a float.
      if (a->is_number_integer()) {
        auto v = a->get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
          fail(where + ".argument", "number out of range");
        e.argument = static_cast<int>(v);
      } else if (a->is_number()) {
        e.argument = static_cast<float>(number(*a, where + ".argument"));
      } else if (a->is_string()) {
        e.argument = a->get<std::string>();
      } else if (!a->is_null()) {
        fail(where + ".argument", "expected a number or a text");
      }
    }
    return e;
  }

  AnimTransition transition(const Json& j, const AnimatorController& c, std::size_t i) const {
    const std::string where = "transitions[" + std::to_string(i) + "]";
    object(j, where);
    checkKeys(j, where, {"from", "to", "conditions", "exitTime"});
    AnimTransition t;
    const std::string from = name(j, "from", where);
    // "Any" is handled before the lookup because kAny and findState's "missing" are both -1; after
    // the lookup the two could not be told apart.
    if (from != "Any") {
      t.from = c.findState(from);
      if (t.from < 0) fail(where, "unknown state \"" + from + "\" in \"from\"");
    }
    const std::string to = name(j, "to", where);
    // "Any" fails here as an unknown state, since no state can carry that name: it is a source
    // only.
    t.to = c.findState(to);
    if (t.to < 0) fail(where, "unknown state \"" + to + "\" in \"to\"");
    if (auto* e = member(j, "exitTime")) {
      // There is no upper limit: 2.5 is accepted as two and a half lengths of the source state.
      t.exitTime = number(*e, where + ".exitTime");
      if (*t.exitTime < 0) fail(where + ".exitTime", "must not be negative");
    }
    if (auto* cs = member(j, "conditions")) {
      if (!cs->is_array()) fail(where + ".conditions", "expected a list");
      for (std::size_t k = 0; k < cs->size(); ++k) {
        const std::string cw = where + ".conditions[" + std::to_string(k) + "]";
        const Json& cj = object((*cs)[k], cw);
        checkKeys(cj, cw, {"parameter", "equals"});
        const std::string pname = name(cj, "parameter", cw);
        AnimCondition cond;
        cond.parameter = c.findParameter(pname);
        if (cond.parameter < 0) fail(cw, "unknown parameter \"" + pname + "\"");
        const Json* eq = member(cj, "equals");
        // The parameter's type decides the form of the condition: "equals" is forbidden for a
        // trigger and required for a bool.
        if (c.parameters[cond.parameter].type == AnimParameter::Type::Trigger) {
          if (eq) fail(cw, "trigger \"" + pname + "\" has no value to compare");
          t.hasTrigger = true;
        } else {
          if (!eq) fail(cw, "bool \"" + pname + "\" needs \"equals\": true or false");
          cond.equals = boolean(*eq, cw + ".equals");
        }
        t.conditions.push_back(cond);
      }
    }
    // An empty "conditions" list counts as having none, so it needs an exitTime as well.
    if (t.conditions.empty() && !t.exitTime) fail(where, "needs conditions, an exitTime, or both");
    return t;
  }

  std::string file_;
};

}  // namespace

// For keys [0, 0], [0.3, 0.8], [0.6, 0] and time 0.45, the segment starts at index 1, f is 0.5 and
// the result is 0.4. `keys` must not be empty.
Vec3 AnimTrack::sample(double time, std::uint32_t* segment) const {
  // These two returns leave a time strictly between the first and last key, which the search below
  // depends on. They also leave the caller's `segment` as it was.
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  // The segment starts at the last key at or before `time` and ends at the
  // first key after it (the search below gives the same as the hint).
  auto starts = [&](std::size_t i) { return i + 1 < keys.size() && keys[i].time <= time && time < keys[i + 1].time; };
  // Without a hint the index starts out of range, so both quick tests fail and the search runs. A
  // stale hint is harmless for the same reason: starts() checks the range and the times before it
  // is accepted.
  std::size_t at = segment ? *segment : keys.size();
  if (!starts(at)) {
    // Forward play mostly stays in the same segment or moves to the next one. Larger steps and
    // jumps back, as when a clip loops, fall through to the search.
    if (starts(at + 1)) {
      ++at;
    } else {
      auto next =
          std::upper_bound(keys.begin(), keys.end(), time, [](double t, const AnimKey& k) { return t < k.time; });
      // `next` is the first key later than `time`. It cannot be begin(), because the first key is
      // earlier, so subtracting 1 does not wrap. For times 0, 0.3, 0.6 and time 0.45 it is index
      // 2, giving 1.
      at = static_cast<std::size_t>(next - keys.begin()) - 1;
    }
  }
  if (segment) *segment = static_cast<std::uint32_t>(at);
  auto prev = keys.begin() + static_cast<std::ptrdiff_t>(at);
  auto next = prev + 1;
  // Active is a step: it holds the earlier key's value until the next key, where interpolation
  // would give fractions between 0 and 1.
  if (property == AnimProperty::Active) return prev->value;
  // The divisor is above zero even when keys share a time, because the chosen segment satisfies
  // prev time <= time < next time. The division is done in double and only the fraction is
  // narrowed.
  const float f = static_cast<float>((time - prev->time) / (next->time - prev->time));
  return Lerp(prev->value, next->value, f);
}

// Compares names exactly, case included, and returns the first match. The index stays right only
// while `states` keeps its order, which also holds for the indexes stored in transitions.
int AnimatorController::findState(std::string_view name) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

int AnimatorController::findParameter(std::string_view name) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == name) return static_cast<int>(i);
  return -1;
}

// Syntax errors are turned into DataError, so callers handle one type for both bad JSON and bad
// entries. The result has no `path` yet; the loader sets it.
AnimatorController parseAnimatorController(std::string_view text, const std::string& file) {
  Json root;
  try {
    root = parseJsonText(text);
  } catch (const Json::parse_error& e) {
    throw DataError(file + ": not valid JSON: " + e.what());
  }
  return ControllerReader(file).read(root);
}

std::shared_ptr<const AnimatorController> loadAnimatorController(Resources& resources, const std::string& path) {
  const std::string file = path + ".json";
  // file() refuses a path that leaves the assets folder before anything is read.
  const auto where = resources.file(path, ".json");
  // With an error code the check returns false instead of throwing a filesystem error, so an
  // unreadable path ends in the same DataError as a missing file.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(where, ec)) throw DataError(file + ": no such animation controller");
  std::ifstream in(where, std::ios::binary);
  if (!in) throw DataError(file + ": could not be read");
  std::ostringstream text;
  text << in.rdbuf();
  // Created non-const so that the path can still be filled in; callers then get it as const.
  auto c = std::make_shared<AnimatorController>(parseAnimatorController(text.str(), file));
  // Kept without ".json", the form a field holds, so that print() gives back what parse() was
  // given.
  c->path = path;
  return c;
}

std::shared_ptr<const AnimatorController> FieldTraits<std::shared_ptr<const AnimatorController>>::parse(
    const Json& j, ParseContext& ctx) {
  if (!j.is_string()) ctx.fail("expected the path of an animation controller");
  const std::string path = j.get<std::string>();
  // Tested before `resources`, so a field that names no controller can be parsed even where assets
  // cannot be loaded.
  if (path.empty()) return nullptr;
  if (!ctx.resources) ctx.fail("animation controllers cannot be read here");
  try {
    return ctx.resources->get<AnimatorController>(path);
  } catch (const DataError& e) {
    // Passes the controller's own message, which already names its file and entry, on through the
    // context of the file that refers to it.
    ctx.fail(e.what());
  }
}

}  // namespace eng
