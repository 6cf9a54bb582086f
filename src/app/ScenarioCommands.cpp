// Every scenario command: its syntax and what it does. Adding a command is
// adding one entry to the table at the bottom.
#include <SDL_keyboard.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/ObjectText.h"
#include "app/ScenarioRunner.h"
#include "app/StoreText.h"
#include "app/autoplay/Autoplayer.h"
#include "core/Prefs.h"
#include "core/VectorCodec.h"
#include "engine/Engine.h"
#include "engine/audio/AudioSystem.h"
#include "engine/render/Renderer.h"
#include "engine/store/Store.h"
#include "engine/ui/UISystem.h"
#include "platform/AdsScripted.h"

namespace tapway {
namespace {

using A = ArgKind;
using Cmd = ScenarioCommand;

// Scenario frames are paced at the headless rate whatever the real frame
// rate is: "drag ... 0.5" is 30 frames of movement.
constexpr double kFramesPerSecond = 60;
// A "wait" gives up when game time has not moved for this many frames (the
// time scale is 0: the game is paused and nothing will come of waiting)...
constexpr int kStallFrames = 600;
// ...or when this much real time per second waited has gone by (a time
// scale so small that the wait would take all day).
constexpr double kWaitSlack = 10;

void cmdScene(ScenarioRunner& r, const Cmd& c) { r.engine().loadSceneNow(c.args[0].text); }

void cmdFrames(ScenarioRunner& r, const Cmd& c) {
  for (std::int64_t i = 0; i < c.args[0].integer; ++i) r.stepFrame();
}

void cmdWait(ScenarioRunner& r, const Cmd& c) {
  const double seconds = c.args[0].number;
  eng::Time& t = r.engine().time();
  const double start = t.time;
  const double unscaledStart = t.unscaledTime;
  // 1/60 added up sixty times is not exactly 1; a wait of 1 s is 60 frames.
  constexpr double kEpsilon = 1e-6;
  int still = 0;
  while (t.time - start < seconds - kEpsilon) {
    const double before = t.time;
    r.stepFrame();
    still = t.time == before ? still + 1 : 0;
    if (still >= kStallFrames)
      r.fail("game time stood still for " + std::to_string(kStallFrames) + " frames (time scale " +
             eng::printFloat(t.timeScale) + "); gave up waiting");
    if (t.unscaledTime - unscaledStart > seconds * kWaitSlack + kWaitSlack)
      r.fail("only " + eng::printFloat(static_cast<float>(t.time - start)) + " s of game time passed in " +
             eng::printFloat(static_cast<float>(t.unscaledTime - unscaledStart)) + " s (time scale " +
             eng::printFloat(t.timeScale) + "); gave up waiting");
  }
}

void cmdTap(ScenarioRunner& r, const Cmd&) {
  r.engine().input().tap();
  r.stepFrame();
}

void cmdKey(ScenarioRunner& r, const Cmd& c) {
  r.engine().input().keyDown(c.args[0].text);
  r.stepFrame();
  r.engine().input().keyUp(c.args[0].text);
}

// Where a player would put a finger on a UI object: the centre of its rect.
// nullopt for an inactive object (there is nothing on screen to touch).
std::optional<eng::Vec2> touchPoint(ScenarioRunner& r, const std::string& path) {
  eng::Object& o = r.object(path);
  if (!o.activeInHierarchy()) return std::nullopt;
  auto rect = r.engine().ui().screenRect(o);
  if (!rect) r.fail(o.path() + " is not on a UI canvas");
  return rect->center();
}

// Down in one frame, up in the next: the UI decides whether that pressed
// anything (a covered or non-interactable button gets nothing).
void cmdPress(ScenarioRunner& r, const Cmd& c) {
  auto at = touchPoint(r, c.args[0].text);
  if (at) r.engine().input().pointerDown(*at);
  r.stepFrame();
  if (at) r.engine().input().pointerUp(*at);
  r.stepFrame();
}

// Down, then the move spread evenly over the frames of SECONDS (at least
// one), then up where the move ended. DX and DY are logical pixels, y down.
void cmdDrag(ScenarioRunner& r, const Cmd& c) {
  auto at = touchPoint(r, c.args[0].text);
  const eng::Vec2 delta{static_cast<float>(c.args[1].number), static_cast<float>(c.args[2].number)};
  const auto moves = std::max<std::int64_t>(1, std::llround(c.args[3].number * kFramesPerSecond));
  eng::Input& in = r.engine().input();
  if (at) in.pointerDown(*at);
  r.stepFrame();
  for (std::int64_t i = 1; i <= moves; ++i) {
    const float f = static_cast<float>(i) / static_cast<float>(moves);
    if (at) in.pointerMove(*at + delta * f);
    r.stepFrame();
  }
  if (at) in.pointerUp(*at + delta);
  r.stepFrame();
}

void cmdSetInt(ScenarioRunner& r, const Cmd& c) {
  if (!r.engine().store().setInt(c.args[0].text, static_cast<std::int32_t>(c.args[1].integer)))
    r.fail("the store refused the key");
}

void cmdSetFloat(ScenarioRunner& r, const Cmd& c) {
  if (!r.engine().store().setFloat(c.args[0].text, static_cast<float>(c.args[1].number)))
    r.fail("the store refused the key");
}

void cmdSetString(ScenarioRunner& r, const Cmd& c) {
  if (!r.engine().store().setString(c.args[0].text, c.args[1].text)) r.fail("the store refused the key");
}

void cmdSetVector(ScenarioRunner& r, const Cmd& c) {
  eng::Vec3 v{static_cast<float>(c.args[1].number), static_cast<float>(c.args[2].number),
              static_cast<float>(c.args[3].number)};
  if (!writeVector3(r.engine().store(), c.args[0].text, v)) r.fail("the store refused the key");
}

void cmdSave(ScenarioRunner& r, const Cmd&) {
  if (!r.engine().store().save()) r.fail("the store could not be written (see the error above)");
}

void cmdPrint(ScenarioRunner& r, const Cmd& c) {
  r.print(c.args[0].text + "=" + storeKeyText(r.engine().store(), c.args[0].text));
}

void cmdPrintVector(ScenarioRunner& r, const Cmd& c) {
  r.print(c.args[0].text + "=" + storeVectorText(r.engine().store(), c.args[0].text));
}

void cmdPrintStore(ScenarioRunner& r, const Cmd&) {
  for (const auto& [key, value] : r.engine().store().entries())
    r.print(key + "=" + storeKeyText(r.engine().store(), key));
}

void cmdExpect(ScenarioRunner& r, const Cmd& c) {
  const std::string& key = c.args[0].text;
  const std::string got = storeKeyText(r.engine().store(), key);
  if (got != c.args[1].text) r.fail(key + " is " + quotedText(got) + ", expected " + quotedText(c.args[1].text));
}

void cmdObject(ScenarioRunner& r, const Cmd& c) { r.print(describeObject(r.object(c.args[0].text))); }

void cmdField(ScenarioRunner& r, const Cmd& c) {
  eng::Object& o = r.object(c.args[0].text);
  std::string value;
  try {
    value = fieldText(o, c.args[1].text);
  } catch (const std::runtime_error& e) {
    r.fail(e.what());
  }
  r.print("field " + pathText(o) + " " + c.args[1].text + "=" + value);
}

void cmdScreenshot(ScenarioRunner& r, const Cmd& c) {
  const std::filesystem::path file = c.args[0].text;
  if (!r.engine().renderer().saveScreenshot(file)) r.fail("could not write " + file.string() + " (see above)");
  r.print("screenshot " + file.string());
}

// The sounds started since the last "sounds" (or since the start), one
// line each, oldest first.
void cmdSounds(ScenarioRunner& r, const Cmd&) {
  const eng::AudioSystem& audio = r.engine().audio();
  const auto& history = audio.history();
  const std::uint64_t fresh = audio.totalPlays() - std::min(audio.totalPlays(), r.soundsPrinted());
  const std::size_t first = history.size() - std::min<std::size_t>(history.size(), fresh);
  for (std::size_t i = first; i < history.size(); ++i) {
    const eng::PlayRecord& p = history[i];
    r.print("sound " + p.clip + " source=" + p.source + " volume=" + eng::printFloat(p.volume) +
            (p.oneShot ? " oneShot" : "") + " at=" + eng::printFloat(static_cast<float>(p.at)));
  }
  r.setSoundsPrinted(audio.totalPlays());
}

void cmdQuit(ScenarioRunner& r, const Cmd&) { r.quit(); }

void cmdAutoplay(ScenarioRunner& r, const Cmd& c) {
  Autoplayer* bot = r.autoplayer();
  if (!bot) r.fail("no play-testing bot in this run");
  bot->enabled = c.args[0].text == "on";
  if (bot->enabled) bot->reset();
}

// One event of the rewarded video, raised by the scripted ad services from a
// thread of their own as an SDK raises it; the frame stepped after it is the
// one in which the game takes it on its main thread.
void cmdAdEvent(ScenarioRunner& r, const Cmd& c) {
  auto* ads = dynamic_cast<platform::AdsScripted*>(r.engine().ads().sdk.get());
  if (!ads) r.fail("ad-event needs the scripted ad services of a headless run; this run has other ads");
  const auto event = platform::AdsScripted::rewardedEventNamed(c.args[0].text);
  if (!ads->raiseRewardedOnThread(*event, c.args[1].text))
    r.fail("nothing listens to the rewarded video's \"" + c.args[0].text +
           "\" event yet (the ads start 3 s after the game does)");
  r.stepFrame();
}

std::string adEventArgs(const std::vector<ScenarioArg>& a) {
  const auto event = platform::AdsScripted::rewardedEventNamed(a[0].text);
  if (!event) {
    std::string names;
    for (const auto& n : platform::AdsScripted::rewardedEventNames())
      names += (names.empty() ? "" : ", ") + std::string(n.name);
    return "expected one of " + names + ", got \"" + a[0].text + "\"";
  }
  if (!a[1].text.empty() && *event != platform::AdsScripted::RewardedEvent::FailedToLoad)
    return "only failed carries a message, got \"" + a[1].text + "\"";
  return {};
}

std::string onOrOff(const std::vector<ScenarioArg>& a) {
  if (a[0].text != "on" && a[0].text != "off") return "expected on or off, got \"" + a[0].text + "\"";
  return {};
}

// Key names as the window gives them (SDL's names: "A", "R", "Escape",
// "Space", "F11"): any other spelling would reach the game as a key nothing
// ever reads, and the scenario would go on as if it had been pressed.
std::string keyName(const std::vector<ScenarioArg>& a) {
  const SDL_Keycode key = SDL_GetKeyFromName(a[0].text.c_str());
  if (key == SDLK_UNKNOWN) return "unknown key \"" + a[0].text + "\" (keys are named as A, R, Escape, Space, F11)";
  if (const std::string name = SDL_GetKeyName(key); name != a[0].text)
    return "unknown key \"" + a[0].text + "\"; the key is named \"" + name + "\"";
  return {};
}

std::string pngOnly(const std::vector<ScenarioArg>& a) {
  const std::filesystem::path p = a[0].text;
  if (a[0].text.empty()) return "needs a file name";
  if (p.extension() != ".png") return "the file name must end in .png, got \"" + a[0].text + "\"";
  return {};
}

}  // namespace

std::span<const ScenarioCommandDef> scenarioCommandTable() {
  static const std::vector<ScenarioCommandDef> table = {
      {{"scene", {A::Word}, "scene NAME"}, cmdScene},
      {{"frames", {A::Count}, "frames N"}, cmdFrames},
      {{"wait", {A::Duration}, "wait SECONDS"}, cmdWait},
      {{"tap", {}, "tap"}, cmdTap},
      {{"key", {A::Word}, "key NAME", keyName}, cmdKey},
      {{"press", {A::Word}, "press PATH"}, cmdPress},
      {{"drag", {A::Word, A::Float, A::Float, A::Duration}, "drag PATH DX DY SECONDS"}, cmdDrag},
      {{"set-int", {A::Word, A::Int32}, "set-int KEY VALUE"}, cmdSetInt},
      {{"set-float", {A::Word, A::Float}, "set-float KEY VALUE"}, cmdSetFloat},
      {{"set-string", {A::Word, A::Text}, "set-string KEY TEXT"}, cmdSetString},
      {{"set-vector", {A::Word, A::Float, A::Float, A::Float}, "set-vector KEY X Y Z"}, cmdSetVector},
      {{"save", {}, "save"}, cmdSave},
      {{"print", {A::Word}, "print KEY"}, cmdPrint},
      {{"print-vector", {A::Word}, "print-vector KEY"}, cmdPrintVector},
      {{"print-store", {}, "print-store"}, cmdPrintStore},
      {{"expect", {A::Word, A::Text}, "expect KEY VALUE"}, cmdExpect},
      {{"object", {A::Word}, "object PATH"}, cmdObject},
      {{"field", {A::Word, A::Word}, "field PATH Component.field"}, cmdField},
      {{"screenshot", {A::Text}, "screenshot FILE.png", pngOnly}, cmdScreenshot},
      {{"sounds", {}, "sounds"}, cmdSounds},
      {{"autoplay", {A::Word}, "autoplay on|off", onOrOff}, cmdAutoplay},
      {{"ad-event", {A::Word, A::Text}, "ad-event NAME [MESSAGE]", adEventArgs}, cmdAdEvent},
      {{"quit", {}, "quit"}, cmdQuit},
  };
  return table;
}

}  // namespace tapway
