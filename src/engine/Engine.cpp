#include "engine/Engine.h"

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
  // the services in reverse order of creation.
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
  if (inFrame_) {
    pendingScene_ = name;
    return;
  }
  loadSceneNow(name);
}

void Engine::loadSceneNow(const std::string& name) {
  // Read and check the whole file first: a bad file leaves the current scene.
  auto def = DataLoader(*this).loadScene(name);
  scene_->clear();
  scheduler_.clear();
  // A new scene starts with time running: a panel or an ad that stopped it
  // (time scale 0) is gone with the old scene, and nothing would restore it.
  time_.timeScale = 1;
  scene_ = std::make_unique<Scene>(*this, def->name);
  scene_->instantiateScene(*def);
  base::log::info("scene \"" + def->name + "\" loaded");
}

void Engine::newEmptyScene(const std::string& name) {
  scene_->clear();
  scheduler_.clear();
  scene_ = std::make_unique<Scene>(*this, name);
}

void Engine::frame(double unscaledSeconds) {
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
}

}  // namespace eng
