#pragma once
// Builds a level's content from its level data text: every listed piece
// template is cloned into the scene at its position.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"
#include "levels/LevelData.h"

namespace tapway {

// The most one level may make, counted over the clones of all its entries
// before any is made: objects, and the bodies and shapes among them that
// the physics world holds. The entry limit alone does not bound them, as
// one entry can be a whole level template. The largest level of the game
// makes 297 objects and 294 bodies; these leave room for levels many times
// that size while a level's world stays a few megabytes.
inline constexpr std::size_t kMaxLevelObjects = 10000;
inline constexpr std::size_t kMaxLevelBodies = 5000;

class LevelLoader : public eng::Component {
 public:
  static eng::Ref<LevelLoader> _instance;

  // The level data text last looked up; empty when that lookup found none.
  std::optional<std::string> LevelToLoad;
  // The record of the last text that decoded.
  LevelData levelData;

  void awake() override;

  // Builds the level named `levelString` ("Level12" reads
  // Levels/Level1/Level12). A failure - no such text (a level string that is
  // not a plain resource name, such as "../x" or "/etc/x", counts as none),
  // a text that does not decode, a missing piece template - writes one
  // error line naming the level string (and the entry for a piece) and ends
  // the build: pieces already placed stay, nothing more is placed. It never
  // throws, so the caller's remaining steps (the snail continue rebuilds
  // the level midway through) still run.
  void InitiateLevel(std::string levelString);

  // In a window (the engine spreads its loads over frames), the templates
  // of the level after the one last built are read into the resources while
  // this one is played, one every kWarmFrames frames (the first that many
  // after the build), so the frame that builds it does not read them. Nothing the game does sees it: the cache hands out the same
  // definitions either way, and a template that fails to load is left to
  // fail, and be reported, when the level is built.
  void update() override;
  // Reads the next template of the level being warmed, if any is left:
  // false when none is.
  bool warmStep();

  static void describe(eng::TypeBuilder<LevelLoader>& b);

 private:
  void warmAfter(const std::string& levelString);
  // The size of the level text at `path` when it is too long to be a level
  // (read no further), else nothing.
  std::optional<std::uintmax_t> oversizedText(const std::string& path);

  static constexpr std::uint64_t kWarmFrames = 8;
  // The level string to warm, until its text is read; then its templates;
  // and the frame of the last build or read.
  std::string warmLevel_;
  std::vector<std::string> warmTemplates_;
  std::uint64_t warmFrame_ = 0;
};

}  // namespace tapway
