#pragma once
// The engine: owns the scene and every service, and runs the frame.
//
// Frame order (the one place it is written down; tests count the calls):
//   1. Input is sampled (Input::beginFrame).
//   2. UI pointer events are delivered: button presses, drag begin/move/end.
//   3. Zero or more fixed physics steps, as many as the scaled frame time
//      allows (Time::fixedDeltaTime each, 0.02 s by default, none while the
//      time scale is 0). Each step: first activations still due, then every
//      fixedUpdate hook, then Box2D advances, then trigger begin/end events
//      are delivered (collected during the step, dispatched after it).
//   4. First activations (start) of components created since.
//   5. Frame updates (update hooks), then work posted to mainThread() from
//      other threads (ad events).
//   6. Animation controllers advance and fire their animation events.
//   7. Timed tasks whose waits are over resume (in start order), then
//      delayed destroys that are due are queued.
//   8. Render (every frame with a window; headless only when a frame is
//      captured or kept for reading back, Renderer::keepNextFrame).
//   9. End-of-frame waits resume.
//  10. Destroyed objects are removed (their tasks end, their contacts end).
//  11. A requested scene load happens (with the time scale back at 1): all
//      of it, or with a load budget (a window) this frame's share of it,
//      the new scene taking over at the end of the frame that completes it.
//      While the scene load gate is shut, nothing of it happens this frame.
// The frame time is clamped to Time::maximumDeltaTime (1/3 s) so a stall
// cannot spiral.
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/MainThreadQueue.h"
#include "engine/Input.h"
#include "engine/Layers.h"
#include "engine/Random.h"
#include "engine/Resources.h"
#include "engine/Scene.h"
#include "engine/Task.h"
#include "engine/Time.h"
#include "engine/TypeRegistry.h"
#include "platform/Ads.h"
#include "platform/Haptics.h"
#include "platform/Links.h"
#include "platform/Share.h"

namespace eng {

class Store;
class PhysicsWorld;
class Renderer;
class AudioSystem;
class AnimationSystem;
class UISystem;
class Display;
class HeadlessDisplay;

struct EngineOptions {
  std::filesystem::path assets = "assets";
  // Where the saved progress lives; empty means an in-memory store.
  std::filesystem::path dataDir;
  std::uint64_t seed = 1;
  // Opens the audio device (a window session); headless runs stay silent
  // but still track what every source plays.
  bool audioDevice = false;
};

class Engine {
 public:
  explicit Engine(EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const EngineOptions& options() const { return options_; }
  TypeRegistry& types() { return types_; }
  Resources& resources() { return *resources_; }
  LayerTable& layers() { return layers_; }
  Scene& scene() { return *scene_; }
  Time& time() { return time_; }
  const Time& time() const { return time_; }
  Input& input() { return input_; }
  Random& random() { return random_; }
  Scheduler& scheduler() { return scheduler_; }
  Store& store() { return *store_; }
  // Puts `store` where the saved progress was and hands that back: play that
  // must leave the saved progress alone (a replay) runs on a stand-in.
  std::unique_ptr<Store> swapStore(std::unique_ptr<Store> store);
  PhysicsWorld& physics() { return *physics_; }
  Renderer& renderer() { return *renderer_; }
  AudioSystem& audio() { return *audio_; }
  AnimationSystem& animation() { return *animation_; }
  UISystem& ui() { return *ui_; }
  // Outside links: recorded only, until the app hands over the desktop's.
  platform::Links& links() { return *links_; }
  void setLinks(std::unique_ptr<platform::Links> links) { links_ = std::move(links); }
  // Handing a file to another app: recorded only, until the app hands over
  // the desktop's.
  platform::Share& share() { return *share_; }
  void setShare(std::unique_ptr<platform::Share> share) { share_ = std::move(share); }
  // The device's buzz: none (recorded only) until the app hands over the
  // phone browser's.
  platform::Haptics& haptics() { return *haptics_; }
  void setHaptics(std::unique_ptr<platform::Haptics> haptics) { haptics_ = std::move(haptics); }
  // Ad services: scripted until the app hands over the desktop's house ads.
  platform::AdServices& ads() { return ads_; }
  void setAds(platform::AdServices ads) { ads_ = std::move(ads); }
  // Work posted from other threads (ad events), run once per frame on this
  // one, after the frame updates.
  base::MainThreadQueue& mainThread() { return mainThread_; }

  // The game asks the program to end (the back key on the title screen);
  // the frame loop stops after this frame, as when the window is closed.
  void requestQuit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }
  // A host that cannot end the program (a web page) takes the request back.
  void cancelQuit() { quitRequested_ = false; }

  // The screen: the app's window once it hands itself over, the headless
  // stand-in before and after (setDisplay(nullptr)). The window must outlive
  // its handover.
  Display& display() { return *display_; }
  void setDisplay(Display* display);
  HeadlessDisplay& headlessDisplay() { return *headlessDisplay_; }

  // Loads the scene file assets/Scenes/<name>.json. Requested during a
  // frame, it happens at the end of that frame; otherwise at once. Throws
  // DataError when the file is refused (the current scene stays).
  //
  // With a load budget (setSceneLoadBudget, a window's frames) a load
  // requested during a frame is spread over the frames that follow while
  // the current scene plays on and is drawn: at the end of each frame the
  // file is read and the new scene's objects built for up to the budget's
  // milliseconds, a share at a time (a slice of the text, one object, a
  // few components' fields); at the end of the frame in which the last
  // share is done the new scene takes over (the old one goes, the new
  // one's objects wake), in that one frame. A refused file is logged and
  // the load given up; the current scene stays. Without a budget (headless
  // runs, scenarios, tests) a load takes no frames of its own, so a run is
  // the same step for step whatever the machine.
  void loadScene(const std::string& name);
  // At once, whatever the budget (taking over a spread load of that scene
  // where it stands).
  void loadSceneNow(const std::string& name);
  // While `ready` says no, a scene load requested or prepared in a frame
  // waits, asked again at the end of each frame, and the scene in place runs
  // on (the web page's data may still be on its way). None: loads never wait.
  void setSceneLoadGate(std::function<bool()> ready) { sceneLoadGate_ = std::move(ready); }
  // With a load budget: starts reading and building a scene that will soon
  // be asked for (the title's Play opens the game scene) in the frames'
  // budget, without changing scenes; a later loadScene of that name takes
  // over what is done and finishes it. Nothing when a load is under way
  // or there is no budget.
  //
  // `ready`, when given, readies what the scene's first frame would do
  // (fonts, pictures, files it reads): once the scene's objects are built,
  // and before it takes over, it is called a share at a time, with the
  // built scene (its objects made, none of them woken), until it returns
  // true. One that throws is logged and let go; the load goes on.
  void prepareScene(const std::string& name, std::function<bool(Scene&)> ready = {});
  // Milliseconds of each frame a spread load may take; 0 (the default):
  // loads happen whole. What the frame itself took beyond the budget is
  // taken off its share (down to one share of the work), so that a frame
  // that made new pictures or ran a long update is not made longer still.
  void setSceneLoadBudget(double milliseconds) { loadBudgetMs_ = milliseconds; }
  double sceneLoadBudget() const { return loadBudgetMs_; }
  // The name of the scene being loaded or prepared, or null; whether it is
  // all built (a prepared scene waiting for its loadScene).
  const std::string* sceneLoading() const;
  bool sceneLoadBuilt() const;
  // Replaces the scene with an empty one (tests build their objects by hand).
  void newEmptyScene(const std::string& name = "Empty");

  // Runs one frame of `unscaledSeconds` of real time.
  void frame(double unscaledSeconds);
  bool inFrame() const { return inFrame_; }
  // Headless runs ask for a rendered frame only when one is captured.
  void setRenderEveryFrame(bool on) { renderEveryFrame_ = on; }

 private:
  struct SceneLoad;
  // This frame's share of a spread load; the frame began at `frameStart`.
  void advanceSceneLoad(std::chrono::steady_clock::time_point frameStart);
  // The built scene replaces the current one.
  void takeOver(std::unique_ptr<Scene> next);

  EngineOptions options_;
  TypeRegistry types_;
  LayerTable layers_;
  Time time_;
  Input input_;
  Random random_;
  Scheduler scheduler_{&time_.time, &time_.frameCount};
  std::unique_ptr<Resources> resources_;
  std::unique_ptr<Store> store_;
  std::unique_ptr<PhysicsWorld> physics_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<AudioSystem> audio_;
  std::unique_ptr<AnimationSystem> animation_;
  std::unique_ptr<UISystem> ui_;
  std::unique_ptr<HeadlessDisplay> headlessDisplay_;
  Display* display_ = nullptr;
  // Before the scene: ad objects held by components go first.
  // The queue outlives the services whose threads post to it.
  base::MainThreadQueue mainThread_;
  platform::AdServices ads_ = platform::scriptedAdServices();
  std::unique_ptr<Scene> scene_;
  std::unique_ptr<platform::Links> links_ = std::make_unique<platform::RecordedLinks>();
  std::unique_ptr<platform::Share> share_ = std::make_unique<platform::RecordedShare>();
  std::unique_ptr<platform::Haptics> haptics_ = std::make_unique<platform::FixedHaptics>(false);
  bool quitRequested_ = false;
  double carried_ = 0;  // fixed-step leftover
  bool inFrame_ = false;
  bool renderEveryFrame_ = false;
  std::optional<std::string> pendingScene_;
  std::function<bool()> sceneLoadGate_;
  double loadBudgetMs_ = 0;
  std::unique_ptr<SceneLoad> load_;
};

// Each engine module registers its component types and asset loaders here;
// the Engine constructor calls them all.
void installPhysics(Engine& engine);
void installRendering(Engine& engine);
void installUI(Engine& engine);
void installAudio(Engine& engine);
void installAnimation(Engine& engine);

}  // namespace eng
