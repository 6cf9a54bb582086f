#pragma once
// The command line of the program, and where its assets folder is.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tapway {

struct AppOptions {
  std::optional<std::filesystem::path> dataDir;  // --data-dir; default from eng::dataDir()
  std::optional<std::filesystem::path> assets;   // --assets; default: findAssetsDir()
  std::uint64_t seed = 1;
  std::string scene = "Menu";
  bool headless = false;
  std::optional<std::filesystem::path> script;
  // Headless runs without a script stop after this many frames (600 = 10 s
  // at 60 Hz); a window run without it goes on until it is closed.
  std::optional<std::int64_t> frames;
  bool autoplay = false;
  bool verbose = false;
  // --validate-levels: play every level headless with the bot and check it
  // (LevelValidator.h) instead of running the game; --levels limits it to
  // levels levelsFirst to levelsLast (0: to the last level).
  bool validateLevels = false;
  int levelsFirst = 1;
  int levelsLast = 0;
  // --model-plays N: the human model also plays each level N times per
  // skill itself, closed loop (0: not).
  int modelPlays = 0;
};

// What the command line asks for.
struct ParsedCommandLine {
  enum class Action { Run, Help, Version, Error } action = Action::Run;
  AppOptions options;
  std::string error;  // for Action::Error: names the offending argument
};

// Arguments without the program name. Both "--seed 5" and "--seed=5" work.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args);

std::string usageText();
std::string versionText();  // "tapway " + the build's version

// The default assets folder: the first existing folder of
//   $TAPWAY_ASSETS, ./assets, <exe dir>/../../assets, <exe dir>/../share/tapway/assets
// (the second-to-last is the source tree seen from build/<preset>/, the last
// an installed copy). Empty when none exists; `tried` lists what was looked at.
std::filesystem::path findAssetsDir(const char* envAssets, const std::filesystem::path& currentDir,
                                    const std::filesystem::path& exeDir, std::vector<std::string>* tried = nullptr);

// Folder of the running executable (from /proc/self/exe, else argv[0]).
std::filesystem::path executableDir(const char* argv0);

}  // namespace tapway
