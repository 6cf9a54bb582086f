#include "engine/Engine.h"

#include <algorithm>
#include <chrono>
#include <fstream>

#include "engine/DataLoader.h"
#include "engine/HeadlessDisplay.h"
#include "engine/JsonText.h"
#include "base/Log.h"
#include "engine/anim/AnimationSystem.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Renderer.h"
#include "engine/store/Store.h"
#include "engine/ui/UISystem.h"

namespace eng {
namespace {

// assets/Project.json: {"layers": {"8": "Number", ...}}. Missing is fine
// (the built-in layers remain); malformed is refused.
void loadProjectSettings(Resources& res, LayerTable& layers) {
  auto text = res.text("Project");
  if (!text) return;
  Json j;
  try {
    j = parseJsonText(*text);
  } catch (const Json::parse_error& e) {
    throw DataError(std::string("Project.json: not valid JSON: ") + e.what());
  }
  if (auto it = j.find("layers"); it != j.end()) {
    if (!it->is_object()) throw DataError("Project.json: field layers: expected an object");
    for (auto l = it->begin(); l != it->end(); ++l) {
      int index = -1;
      try {
        index = std::stoi(l.key());
      } catch (...) {
      }
      if (!isLayer(index) || !l->is_string())
        throw DataError("Project.json: field layers." + l.key() + ": expected a layer number 0.." +
                        std::to_string(kLayerCount - 1) + " and a name");
      layers.set(index, l->get<std::string>());
    }
  }
}

}  // namespace

// A scene being read and built a share at a time.
struct Engine::SceneLoad {
  explicit SceneLoad(std::string sceneName) : name(std::move(sceneName)) {}
  SceneLoad(const SceneLoad&) = delete;
  SceneLoad& operator=(const SceneLoad&) = delete;
  ~SceneLoad() {
    if (scene) scene->discard();
  }

  // One share; true once the scene is built. Throws DataError for a
  // refused file.
  bool step(Engine& engine) {
    if (built) return true;
    if (!scene) {
      if (!reader) {
        reader.emplace(engine, name);  // reads the file
        return false;
      }
      if (!reader->step()) return false;
      auto def = reader->take();
      reader.reset();
      scene = std::make_unique<Scene>(engine, def->name);
      scene->beginBuild(std::move(def));
      return false;
    }
    if (!objectsBuilt) {
      objectsBuilt = scene->buildStep();
      return false;
    }
    // What the assets left for later (sounds to decode), a piece a share.
    if (engine.resources().doLaterWork()) return false;
    if (ready) {
      bool done = true;
      try {
        done = ready(*scene);
      } catch (const std::exception& e) {
        base::log::error("readying scene \"" + name + "\" given up: " + e.what());
      }
      if (!done) return false;
      ready = nullptr;
    }
    built = true;
    return true;
  }

  std::string name;
  bool wanted = false;  // asked for by loadScene, not only prepared
  std::function<bool(Scene&)> ready;  // what prepareScene was given
  std::optional<SceneReader> reader;
  std::unique_ptr<Scene> scene;
  bool objectsBuilt = false;
  bool built = false;  // and the assets' later work done
};

Engine::Engine(EngineOptions options) : options_(std::move(options)), random_(options_.seed) {
  resources_ = std::make_unique<Resources>(options_.assets);
  loadProjectSettings(*resources_, layers_);
  store_ = options_.dataDir.empty() ? std::make_unique<Store>() : std::make_unique<Store>(options_.dataDir);
  physics_ = std::make_unique<PhysicsWorld>(*this);
  renderer_ = std::make_unique<Renderer>(*this);
  audio_ = std::make_unique<AudioSystem>(options_.audioDevice);
  animation_ = std::make_unique<AnimationSystem>(*this);
  ui_ = std::make_unique<UISystem>(*this);
  renderer_->setOverlay(ui_.get());
  headlessDisplay_ = std::make_unique<HeadlessDisplay>();
  display_ = headlessDisplay_.get();
  resources_->setLoader<ObjectDef>(
      [this](Resources&, const std::string& path) { return DataLoader(*this).loadTemplate(path); });
  installPhysics(*this);
  installRendering(*this);
  installUI(*this);
  installAudio(*this);
  installAnimation(*this);
  scene_ = std::make_unique<Scene>(*this, "Empty");
}

Engine::~Engine() {
  // Objects go first (their onDestroy may still reach every service), then
  // the services in reverse order of creation. A scene built but never
  // woken goes without hooks.
  load_.reset();
  if (scene_) scene_->clear();
  scheduler_.clear();
  scene_.reset();
  renderer_->setOverlay(nullptr);
  ui_.reset();
  animation_.reset();
  audio_.reset();
  renderer_.reset();
  physics_.reset();
  store_.reset();
}

std::unique_ptr<Store> Engine::swapStore(std::unique_ptr<Store> store) {
  store_.swap(store);
  return store;
}

void Engine::setDisplay(Display* display) { display_ = display ? display : headlessDisplay_.get(); }

void Engine::loadScene(const std::string& name) {
  if (!inFrame_) {
    loadSceneNow(name);
    return;
  }
  if (loadBudgetMs_ <= 0) {
    pendingScene_ = name;
    return;
  }
  // A load of another scene under way is given up for this one.
  if (!load_ || load_->name != name) load_ = std::make_unique<SceneLoad>(name);
  load_->wanted = true;
}

void Engine::prepareScene(const std::string& name, std::function<bool(Scene&)> ready) {
  if (loadBudgetMs_ <= 0 || load_) return;
  load_ = std::make_unique<SceneLoad>(name);
  load_->ready = std::move(ready);
}

const std::string* Engine::sceneLoading() const { return load_ ? &load_->name : nullptr; }

bool Engine::sceneLoadBuilt() const { return load_ && load_->built; }

void Engine::loadSceneNow(const std::string& name) {
  // Read, check and build the whole file first, in a scene of its own: a
  // bad file leaves the current scene.
  std::unique_ptr<SceneLoad> load;
  if (load_ && load_->name == name) load.swap(load_);
  load_.reset();
  if (!load) load = std::make_unique<SceneLoad>(name);
  while (!load->step(*this)) {
  }
  takeOver(std::move(load->scene));
}

void Engine::takeOver(std::unique_ptr<Scene> next) {
  scene_->clear();
  scheduler_.clear();
  // A new scene starts with time running: a panel or an ad that stopped it
  // (time scale 0) is gone with the old scene, and nothing would restore it.
  time_.timeScale = 1;
  scene_ = std::move(next);
  scene_->wake();
  base::log::info("scene \"" + scene_->name() + "\" loaded");
}

void Engine::advanceSceneLoad(std::chrono::steady_clock::time_point frameStart) {
  // The gate holds a spread load as it holds a whole one: the page's data
  // for the scene may not be there yet.
  if (!load_ || (sceneLoadGate_ && !sceneLoadGate_())) return;
  using Clock = std::chrono::steady_clock;
  using Ms = std::chrono::duration<double, std::milli>;
  // A frame that took 5 ms keeps the whole budget; one that took 14 of an
  // 8 ms budget gets 2; one that took 16 or more does a single share.
  const auto now = Clock::now();
  const double over = std::max(0.0, Ms(now - frameStart).count() - loadBudgetMs_);
  const auto stop = now + Ms(loadBudgetMs_ - over);
  try {
    bool built = false;
    do {
      built = load_->step(*this);
    } while (!built && Clock::now() < stop);
    if (built && load_->wanted) {
      std::unique_ptr<SceneLoad> done = std::move(load_);
      takeOver(std::move(done->scene));
    }
  } catch (const std::exception& e) {
    base::log::error("scene load failed: " + std::string(e.what()));
    load_.reset();
  }
}

void Engine::newEmptyScene(const std::string& name) {
  load_.reset();
  scene_->clear();
  scheduler_.clear();
  scene_ = std::make_unique<Scene>(*this, name);
}

void Engine::frame(double unscaledSeconds) {
  const auto started = std::chrono::steady_clock::now();
  inFrame_ = true;
  // A frame that ends with an error (a font that cannot be found) must not
  // leave the engine thinking it is still inside one: scene loads would wait
  // forever and a teardown would tell survivors of contacts that ended.
  struct FrameScope {
    bool& flag;
    ~FrameScope() { flag = false; }
  } scope{inFrame_};
  const double clamped = std::clamp(unscaledSeconds, 0.0, static_cast<double>(time_.maximumDeltaTime));
  const double scaled = scaledFrameTime(unscaledSeconds, time_.maximumDeltaTime, time_.timeScale);
  ++time_.frameCount;
  time_.unscaledDeltaTime = static_cast<float>(clamped);
  time_.unscaledTime += clamped;
  time_.deltaTime = static_cast<float>(scaled);
  time_.time += scaled;

  // 1-2. Input, then the UI's share of it.
  input_.beginFrame();
  ui_->dispatch(input_);

  // 3. Fixed physics steps.
  StepPlan plan = planFixedSteps(carried_, scaled, time_.fixedDeltaTime);
  carried_ = plan.leftover;
  for (int i = 0; i < plan.steps; ++i) {
    time_.inFixedStep = true;
    time_.deltaTime = time_.fixedDeltaTime;
    scene_->runStarts();
    scene_->runFixedUpdates();
    physics_->step(time_.fixedDeltaTime);
    time_.inFixedStep = false;
    time_.deltaTime = static_cast<float>(scaled);
  }

  // 4-6. First activations, frame updates, animation.
  scene_->runStarts();
  scene_->runUpdates();
  mainThread_.drain();
  animation_->advance(static_cast<float>(scaled));

  // 7. Timed tasks, then delayed destroys.
  scheduler_.resumeTimed();
  scene_->runDelayedDestroys(time_.time);

  // 8-9. Render, end-of-frame waits.
  if (renderEveryFrame_ || renderer_->frameWanted()) renderer_->render();
  scheduler_.resumeEndOfFrame();

  // 10-11. Removal, scene change.
  scene_->removeDestroyed();
  inFrame_ = false;
  if (pendingScene_ && (!sceneLoadGate_ || sceneLoadGate_())) {
    std::string name = std::move(*pendingScene_);
    pendingScene_.reset();
    try {
      loadSceneNow(name);
    } catch (const std::exception& e) {
      base::log::error(std::string("scene load failed: ") + e.what());
    }
  }
  advanceSceneLoad(started);
}

}  // namespace eng
