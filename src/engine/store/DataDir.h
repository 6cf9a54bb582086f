#pragma once
// Where the player's saved data lives on disk, and making that folder.
#include <filesystem>
#include <optional>
#include <string>

namespace eng {

// The folder for the game's saved data. `override` (the --data-dir option)
// wins when given; otherwise $XDG_DATA_HOME/tapway, falling back to
// ~/.local/share/tapway. An XDG_DATA_HOME that is empty or relative is
// ignored, as the XDG base directory rules say. The result is absolute, or
// empty when no home folder can be found at all.
std::filesystem::path dataDir(const std::optional<std::filesystem::path>& override = std::nullopt);

// The same choice from explicit values, so it can be checked without touching
// the environment. Null pointers stand for unset variables.
std::filesystem::path resolveDataDir(const std::optional<std::filesystem::path>& override, const char* xdgDataHome,
                                     const char* home);

// Creates `folder` and any missing parents. Every folder made here gets mode
// 0700 exactly (saved progress is nobody else's business), whatever the
// umask; folders that already exist are left as they are. On failure returns
// false and puts a reason naming the folder into `error`.
bool ensureDataDir(const std::filesystem::path& folder, std::string* error);

}  // namespace eng
