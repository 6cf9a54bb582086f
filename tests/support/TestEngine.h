#pragma once
// A headless engine on the project's assets with an in-memory store.
#include <filesystem>
#include <memory>
#include <string>

#include "engine/Engine.h"

namespace tapway::test {

inline std::filesystem::path assetsDir() { return std::filesystem::path(TAPWAY_SOURCE_DIR) / "assets"; }

inline std::unique_ptr<eng::Engine> makeEngine(std::filesystem::path assets = assetsDir(), std::uint64_t seed = 1) {
  eng::EngineOptions o;
  o.assets = std::move(assets);
  o.seed = seed;
  return std::make_unique<eng::Engine>(o);
}

// A fresh folder under the system temp dir, removed with the object.
class TempDir {
 public:
  explicit TempDir(const std::string& tag = "tapway");
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  // Writes `text` to path()/relative, making folders.
  void write(const std::string& relative, const std::string& text) const;

 private:
  std::filesystem::path path_;
};

}  // namespace tapway::test
