#include "levels/LevelLoader.h"

#include <exception>
#include <filesystem>
#include <utility>

#include "camera/ChangeColorCamera.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/ObjectDef.h"
#include "engine/Resources.h"

namespace tapway {

eng::Ref<LevelLoader> LevelLoader::_instance;

namespace {

void reportFailure(const std::string& levelString, const std::string& what) {
  base::log::error("LevelLoader: level \"" + levelString + "\": " + what);
}

}  // namespace

void LevelLoader::awake() {
  if (!_instance) _instance = this;
}

void LevelLoader::InitiateLevel(std::string levelString) {
  const std::string path = std::string(names::kLevelDataFolder) + levelString;

  // 1. The text. The resources refuse a path that leaves the assets folder
  // or is glued from an absolute or empty level string ("Levels/Level1//etc/x").
  std::optional<std::string> text;
  try {
    // A text too long to be a level is not read into memory at all.
    for (const char* extension : {".json", ".txt"}) {
      std::error_code ec;
      const auto file = engine().resources().file(path, extension);
      if (!std::filesystem::is_regular_file(file, ec)) continue;
      if (const auto size = std::filesystem::file_size(file, ec); !ec && size > kMaxLevelTextBytes) {
        LevelToLoad.reset();
        reportFailure(levelString, path + ": the text is " + std::to_string(size) + " bytes long, more than the " +
                                       std::to_string(kMaxLevelTextBytes) + " a level may hold; nothing placed");
        return;
      }
      break;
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

  // 3. Place the pieces in list order. Clones keep exactly the template's
  // name: the level is later found by it ("Level12"), never "Level12(Clone)".
  auto& resources = engine().resources();
  auto& scene = engine().scene();
  const std::string folder(names::kPrefabsFolder);
  for (std::size_t k = 0; k < decoded.ObjectsToSpawn.size(); ++k) {
    const SpawnType& entry = decoded.ObjectsToSpawn[k];
    const std::string templatePath = folder + prefabKindText(entry.PrefabType);
    try {
      auto def = resources.get<eng::ObjectDef>(templatePath);
      eng::Object* piece =
          scene.instantiate(*def, entry.GetVector3(), eng::Quat::identity(), nullptr, /*cloneSuffix=*/false);
      if (ChangeColorCamera* colours = ChangeColorCamera::_instance.get()) colours->recolour(*piece);
    } catch (const std::exception& e) {
      reportFailure(levelString, path + ": ObjectsToSpawn[" + std::to_string(k) + "]: template " + templatePath + ": " +
                                     e.what() + "; " + std::to_string(k) +
                                     " earlier piece(s) stay placed, the rest are not placed");
      return;
    }
  }
}

void LevelLoader::describe(eng::TypeBuilder<LevelLoader>& b) { b.op("InitiateLevel", &LevelLoader::InitiateLevel); }

}  // namespace tapway
