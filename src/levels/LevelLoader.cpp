#include "levels/LevelLoader.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <limits>
#include <memory>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "camera/ChangeColorCamera.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/ObjectDef.h"
#include "engine/Resources.h"
#include "engine/physics/PhysicsWorld.h"

namespace tapway {

eng::Ref<LevelLoader> LevelLoader::_instance;

namespace {

void reportFailure(const std::string& levelString, const std::string& what) {
  base::log::error("LevelLoader: level \"" + levelString + "\": " + what);
}

// What one clone of a template makes: its objects, and the components among
// them that the physics world holds (a body or a shape each).
struct CloneSize {
  std::size_t objects = 0;
  std::size_t bodies = 0;
};

class CloneSizes {
 public:
  explicit CloneSizes(const eng::TypeRegistry& types) {
    for (const std::type_info* t : {&typeid(eng::Rigidbody2D), &typeid(eng::BoxCollider2D),
                                    &typeid(eng::CircleCollider2D)})
      if (const eng::TypeInfo* info = types.find(*t)) physics_.push_back(info);
  }

  // Templates nest (a level template is hundreds of block templates), so
  // each definition is measured once.
  CloneSize of(const eng::ObjectDef& def) {
    if (auto it = known_.find(&def); it != known_.end()) return it->second;
    CloneSize size;
    if (def.base)
      size = of(*def.base);
    else
      size.objects = 1;
    for (const eng::ComponentDef& c : def.components)
      if (std::find(physics_.begin(), physics_.end(), c.type) != physics_.end()) ++size.bodies;
    for (const auto& child : def.children) {
      const CloneSize inner = of(*child);
      size.objects += inner.objects;
      size.bodies += inner.bodies;
    }
    known_.emplace(&def, size);
    return size;
  }

 private:
  std::vector<const eng::TypeInfo*> physics_;
  std::unordered_map<const eng::ObjectDef*, CloneSize> known_;
};

}  // namespace

void LevelLoader::awake() {
  if (!_instance) _instance = this;
}

void LevelLoader::InitiateLevel(std::string levelString) {
  warmAfter(levelString);
  warmFrame_ = engine().time().frameCount;
  const std::string path = std::string(names::kLevelDataFolder) + levelString;

  // 1. The text. The resources refuse a path that leaves the assets folder
  // or is glued from an absolute or empty level string ("Levels/Level1//etc/x").
  std::optional<std::string> text;
  try {
    // A text too long to be a level is not read into memory at all.
    if (const std::optional<std::uintmax_t> size = oversizedText(path)) {
      LevelToLoad.reset();
      reportFailure(levelString, path + ": the text is " + std::to_string(*size) + " bytes long, more than the " +
                                     std::to_string(kMaxLevelTextBytes) + " a level may hold; nothing placed");
      return;
    }
    text = engine().resources().text(path);
  } catch (const std::exception& e) {
    LevelToLoad.reset();
    reportFailure(levelString, e.what() + std::string("; nothing placed"));
    return;
  }
  if (!text) {
    LevelToLoad.reset();
    reportFailure(levelString, "no level data text at " + path + "; nothing placed");
    return;
  }
  LevelToLoad = std::move(text);

  // 2. Decode the whole text before placing anything.
  LevelData decoded;
  try {
    decoded = LevelData::fromJson(*LevelToLoad);
  } catch (const std::exception& e) {
    reportFailure(levelString, path + ": " + e.what() + "; nothing placed");
    return;
  }
  levelData = decoded;

  // 3. Look up every template and add up what the clones would make before
  // making any: a text inside the entry limit can still name a whole level
  // template two thousand times, and a world of millions of bodies ends in
  // a crash, not a level. Up to a missing template (where placing stops)
  // the whole level is held to the bounds or refused whole.
  auto& resources = engine().resources();
  auto& scene = engine().scene();
  const std::string folder(names::kPrefabsFolder);
  std::vector<std::shared_ptr<const eng::ObjectDef>> defs;
  std::string missing;
  CloneSizes sizes(engine().types());
  CloneSize total;
  for (std::size_t k = 0; k < decoded.ObjectsToSpawn.size(); ++k) {
    const std::string templatePath = folder + prefabKindText(decoded.ObjectsToSpawn[k].PrefabType);
    try {
      defs.push_back(resources.get<eng::ObjectDef>(templatePath));
    } catch (const std::exception& e) {
      missing = path + ": ObjectsToSpawn[" + std::to_string(k) + "]: template " + templatePath + ": " + e.what() +
                "; " + std::to_string(k) + " earlier piece(s) stay placed, the rest are not placed";
      break;
    }
    const CloneSize piece = sizes.of(*defs.back());
    total.objects += piece.objects;
    total.bodies += piece.bodies;
    if (total.objects > kMaxLevelObjects || total.bodies > kMaxLevelBodies) {
      const bool bodies = total.bodies > kMaxLevelBodies;
      reportFailure(levelString, path + ": ObjectsToSpawn: the first " + std::to_string(k + 1) + " piece(s) make " +
                                     std::to_string(bodies ? total.bodies : total.objects) +
                                     (bodies ? " physics bodies" : " objects") + ", more than the " +
                                     std::to_string(bodies ? kMaxLevelBodies : kMaxLevelObjects) +
                                     " a level may make; nothing placed");
      return;
    }
  }

  // 4. Place the pieces in list order. Clones keep exactly the template's
  // name: the level is later found by it ("Level12"), never "Level12(Clone)".
  for (std::size_t k = 0; k < defs.size(); ++k) {
    const SpawnType& entry = decoded.ObjectsToSpawn[k];
    const std::string templatePath = folder + prefabKindText(entry.PrefabType);
    try {
      eng::Object* piece =
          scene.instantiate(*defs[k], entry.GetVector3(), eng::Quat::identity(), nullptr, /*cloneSuffix=*/false);
      if (ChangeColorCamera* colours = ChangeColorCamera::_instance.get()) colours->recolour(*piece);
    } catch (const std::exception& e) {
      reportFailure(levelString, path + ": ObjectsToSpawn[" + std::to_string(k) + "]: template " + templatePath + ": " +
                                     e.what() + "; " + std::to_string(k) +
                                     " earlier piece(s) stay placed, the rest are not placed");
      return;
    }
  }
  if (!missing.empty()) reportFailure(levelString, missing);
}

std::optional<std::uintmax_t> LevelLoader::oversizedText(const std::string& path) {
  // The first of the two names the resources read a text by.
  for (const char* extension : {".json", ".txt"}) {
    std::error_code ec;
    const auto file = engine().resources().file(path, extension);
    if (!std::filesystem::is_regular_file(file, ec)) continue;
    const auto size = std::filesystem::file_size(file, ec);
    if (!ec && size > kMaxLevelTextBytes) return size;
    return std::nullopt;
  }
  return std::nullopt;
}

void LevelLoader::warmAfter(const std::string& levelString) {
  warmLevel_.clear();
  warmTemplates_.clear();
  const std::optional<int> n = names::levelNumber(levelString);
  if (n && *n < std::numeric_limits<int>::max()) warmLevel_ = names::levelString(*n + 1);
}

void LevelLoader::update() {
  // A template every few frames, none in the frame of a build: a page that
  // runs a few game frames in one of its own still reads one in it.
  const std::uint64_t frame = engine().time().frameCount;
  if (engine().sceneLoadBudget() <= 0 || frame < warmFrame_ + kWarmFrames) return;
  if (warmStep()) warmFrame_ = frame;
}

bool LevelLoader::warmStep() {
  auto& resources = engine().resources();
  try {
    if (!warmLevel_.empty()) {
      const std::string level = std::exchange(warmLevel_, {});
      const std::string path = std::string(names::kLevelDataFolder) + level;
      // Only a text of a level's size is read, as the build reads it.
      if (oversizedText(path)) return false;
      const std::optional<std::string> text = resources.text(path);
      if (!text) return false;
      const LevelData data = LevelData::fromJson(*text);
      const std::string folder(names::kPrefabsFolder);
      for (const SpawnType& entry : data.ObjectsToSpawn) {
        std::string templatePath = folder + prefabKindText(entry.PrefabType);
        if (std::find(warmTemplates_.begin(), warmTemplates_.end(), templatePath) == warmTemplates_.end())
          warmTemplates_.push_back(std::move(templatePath));
      }
      // Read last first, so the list is taken from its back.
      std::reverse(warmTemplates_.begin(), warmTemplates_.end());
      return true;
    }
    if (warmTemplates_.empty()) return false;
    const std::string templatePath = std::move(warmTemplates_.back());
    warmTemplates_.pop_back();
    resources.get<eng::ObjectDef>(templatePath);
  } catch (const std::exception&) {
    // Left for the build, which reports it.
  }
  return true;
}

void LevelLoader::describe(eng::TypeBuilder<LevelLoader>& b) { b.op("InitiateLevel", &LevelLoader::InitiateLevel); }

}  // namespace tapway
