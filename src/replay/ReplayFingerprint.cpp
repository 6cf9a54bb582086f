#include "replay/ReplayFingerprint.h"

#include <deque>
#include <set>
#include <string_view>

#include "replay/ReplayFile.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/JsonText.h"
#include "engine/TypeRegistry.h"
#include "levels/GameEnum.h"
#include "levels/LevelData.h"

namespace tapway {
namespace {

eng::Json readJson(eng::Engine& engine, const std::string& path) {
  auto text = engine.resources().text(path);
  if (!text) throw eng::DataError(path + ": not found");
  try {
    return eng::parseJsonText(*text);
  } catch (const eng::Json::parse_error& e) {
    throw eng::DataError(path + ": not valid JSON: " + e.what());
  }
}

// Every "template" a definition names, at any depth.
void templatesIn(const eng::Json& j, std::deque<std::string>& out) {
  if (j.is_object()) {
    if (auto it = j.find("template"); it != j.end() && it->is_string()) out.push_back(it->get<std::string>());
    for (const auto& v : j) templatesIn(v, out);
  } else if (j.is_array()) {
    for (const auto& v : j) templatesIn(v, out);
  }
}

// The parts of a runner template that decide where the runner goes.
eng::Json runnerPhysics(eng::Engine& engine, const std::string& path, int depth) {
  const eng::Json t = readJson(engine, path);
  eng::Json out = eng::Json::object();
  if (auto base = t.find("template"); base != t.end() && base->is_string() && depth < 8)
    out["base"] = runnerPhysics(engine, base->get<std::string>(), depth + 1);
  std::set<std::string> casts;
  if (auto comps = t.find("components"); comps != t.end() && comps->is_array()) {
    for (const auto& c : *comps) {
      const std::string type = c.value("type", "");
      if (type == "Rigidbody2D" || type.ends_with("Collider2D")) out["bodies"].push_back(c);
      if (type == "Animator" && c.contains("controller") && c["controller"].is_string())
        out["controller"] = readJson(engine, c["controller"].get<std::string>());
      if (type == "PlayerController") {
        for (const char* field : {"SpeedUp", "LayerMask", "startTransform", "startTransform1", "endCast"}) {
          if (!c.contains(field)) continue;
          out["runner"][field] = c[field];
          if (c[field].is_string()) casts.insert(c[field].get<std::string>());
        }
      }
    }
  }
  if (auto children = t.find("children"); children != t.end() && children->is_array())
    for (const auto& child : *children)
      if (child.is_object() && casts.count(child.value("name", "")))
        out["casts"][child.value("name", "")] = child.value("position", eng::Json::array());
  return out;
}

}  // namespace

std::uint64_t replayFingerprint(eng::Engine& engine, int firstLevel, int levels, const std::string& runnerTemplate) {
  std::uint64_t h = kFnvOffset;
  std::set<std::string> seen;
  for (int n = firstLevel; n < firstLevel + levels; ++n) {
    const std::string path = names::levelDataPath(names::levelString(n));
    h = fnv1a64(h, readJson(engine, path).dump());
    // The pieces as the loader reads them, kinds given by number included.
    std::deque<std::string> queue;
    for (const SpawnType& piece : LevelData::fromJson(*engine.resources().text(path)).ObjectsToSpawn)
      queue.push_back(std::string(names::kPrefabsFolder) + prefabKindText(piece.PrefabType));
    while (!queue.empty()) {
      const std::string piecePath = std::move(queue.front());
      queue.pop_front();
      if (!seen.insert(piecePath).second) continue;
      const eng::Json t = readJson(engine, piecePath);
      h = fnv1a64(fnv1a64(h, piecePath), t.dump());
      templatesIn(t, queue);
    }
  }
  h = fnv1a64(h, runnerPhysics(engine, runnerTemplate, 0).dump());
  return fnv1a64(h, std::to_string(engine.time().fixedDeltaTime));
}

}  // namespace tapway
