#include "replay/ReplayFingerprint.h"

#include <array>
#include <memory>
#include <deque>
#include <set>
#include <stdexcept>
#include <string_view>

#include "core/SceneContract.h"
#include "engine/DataLoader.h"
#include "engine/Engine.h"
#include "engine/JsonText.h"
#include "engine/ObjectDef.h"
#include "engine/anim/Animator.h"
#include "engine/physics/PhysicsWorld.h"
#include "levels/GameEnum.h"
#include "levels/LevelData.h"
#include "player/PlayerController.h"
#include "replay/ReplayFile.h"

namespace tapway {
namespace {

// A text resource that is not a template (a level data text, an animation
// controller), as parsed JSON.
eng::Json readJson(eng::Engine& engine, const std::string& path) {
  auto text = engine.resources().text(path);
  if (!text) throw eng::DataError(path + ": not found");
  try {
    return eng::parseJsonText(*text);
  } catch (const eng::Json::parse_error& e) {
    throw eng::DataError(path + ": not valid JSON: " + e.what());
  }
}

// The runner's fields that decide where it goes: its speed, what its casts
// see, and the objects its casts run between.
constexpr std::array<std::string_view, 5> kRunnerFields = {"SpeedUp", "LayerMask", "startTransform",
                                                           "startTransform1", "endCast"};
constexpr std::string_view kControllerField = "controller";

const eng::TypeInfo& typeOf(eng::Engine& engine, const std::type_info& type) {
  const eng::TypeInfo* info = engine.types().find(type);
  if (!info) throw std::logic_error("the replay fingerprint needs a type that is not registered");
  return *info;
}

const eng::TypeInfo& withFields(const eng::TypeInfo& type, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names)
    if (!type.findField(n)) throw std::logic_error(type.name + " has no field " + std::string(n));
  return type;
}

// Reads templates through the data loader, keeping their values as written.
class Fingerprint {
 public:
  explicit Fingerprint(eng::Engine& engine)
      : engine_(engine),
        loader_(engine),
        body_(typeOf(engine, typeid(eng::Rigidbody2D))),
        animator_(withFields(typeOf(engine, typeid(eng::Animator)), {kControllerField})),
        runner_(typeOf(engine, typeid(PlayerController))) {
    for (std::string_view f : kRunnerFields) withFields(runner_, {f});
  }

  // A level's data text, with the templates it places queued: they and
  // every template those name are read by nextTemplate, each once.
  void level(int n) {
    const std::string path = names::levelDataPath(names::levelString(n));
    h_ = fnv1a64(h_, readJson(engine_, path).dump());
    // The pieces as the loader reads them, kinds given by number included.
    for (const SpawnType& piece : LevelData::fromJson(*engine_.resources().text(path)).ObjectsToSpawn)
      queue_.push_back(std::string(names::kPrefabsFolder) + prefabKindText(piece.PrefabType));
  }

  // The next queued template not read yet; false when none is left.
  bool nextTemplate() {
    while (!queue_.empty()) {
      const std::string piecePath = std::move(queue_.front());
      queue_.pop_front();
      if (!seen_.insert(piecePath).second) continue;
      const auto def = loader_.readTemplateWritten(piecePath);
      h_ = fnv1a64(fnv1a64(h_, piecePath), def->written->dump());
      templatesOf(*def, queue_);
      return true;
    }
    return false;
  }

  void runner(const std::string& path) { h_ = fnv1a64(h_, runnerPhysics(path, 0).dump()); }

  std::uint64_t physicsStep() { return fnv1a64(h_, std::to_string(engine_.time().fixedDeltaTime)); }

 private:
  // The templates an object and its children are clones of, in file order.
  static void templatesOf(const eng::ObjectDef& def, std::deque<std::string>& out) {
    if (def.base) out.push_back(def.base->file);
    for (const auto& child : def.children) templatesOf(*child, out);
  }

  // The parts of a runner template that decide where the runner goes.
  eng::Json runnerPhysics(const std::string& path, int depth) {
    const auto def = loader_.readTemplateWritten(path);
    eng::Json out = eng::Json::object();
    if (def->base && depth < 8) out["base"] = runnerPhysics(def->base->file, depth + 1);
    std::set<std::string> casts;
    for (const eng::ComponentDef& c : def->components) {
      const eng::Json& written = *c.written;
      if (c.type == &body_ || c.type->name.ends_with("Collider2D")) out["bodies"].push_back(written);
      if (c.type == &animator_)
        if (auto it = written.find(kControllerField); it != written.end() && it->is_string())
          out["controller"] = readJson(engine_, it->get<std::string>());
      if (c.type == &runner_) {
        for (std::string_view field : kRunnerFields) {
          auto it = written.find(field);
          if (it == written.end()) continue;
          out["runner"][std::string(field)] = *it;
          if (it->is_string()) casts.insert(it->get<std::string>());
        }
      }
    }
    for (const auto& child : def->children)
      if (casts.count(child->name)) out["casts"][child->name] = child->written->value("position", eng::Json::array());
    return out;
  }

  eng::Engine& engine_;
  eng::DataLoader loader_;
  const eng::TypeInfo& body_;
  const eng::TypeInfo& animator_;
  const eng::TypeInfo& runner_;
  std::set<std::string> seen_;
  std::deque<std::string> queue_;
  std::uint64_t h_ = kFnvOffset;
};

}  // namespace

struct ReplayFingerprintWork::State {
  explicit State(eng::Engine& engine) : f(engine) {}
  Fingerprint f;
};

ReplayFingerprintWork::ReplayFingerprintWork(eng::Engine& engine, int firstLevel, int levels,
                                             std::string runnerTemplate)
    : state_(std::make_unique<State>(engine)),
      nextLevel_(firstLevel),
      endLevel_(firstLevel + levels),
      runner_(std::move(runnerTemplate)) {}

ReplayFingerprintWork::~ReplayFingerprintWork() = default;

bool ReplayFingerprintWork::step() {
  if (result_) return true;
  Fingerprint& f = state_->f;
  // A level's templates, then the next level's text; the runner last.
  if (f.nextTemplate()) return false;
  if (nextLevel_ < endLevel_) {
    f.level(nextLevel_++);
    return false;
  }
  f.runner(runner_);
  result_ = f.physicsStep();
  state_.reset();
  return true;
}

std::uint64_t replayFingerprint(eng::Engine& engine, int firstLevel, int levels, const std::string& runnerTemplate) {
  ReplayFingerprintWork work(engine, firstLevel, levels, runnerTemplate);
  while (!work.step()) {
  }
  return *work.result();
}

}  // namespace tapway
