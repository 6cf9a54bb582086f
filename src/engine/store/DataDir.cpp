#include "engine/store/DataDir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace eng {
namespace fs = std::filesystem;

namespace {
constexpr const char* kGameFolder = "tapway";

// HOME is normally set; a bare service environment may lack it, in which case
// the password database still knows the user's home.
const char* homeFromPasswd() {
  static std::string home;
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
    return nullptr;
  home = found->pw_dir;
  return home.c_str();
}
}  // namespace

fs::path resolveDataDir(const std::optional<fs::path>& override, const char* xdgDataHome, const char* home) {
  if (override && !override->empty()) {
    std::error_code ec;
    fs::path absolute = fs::absolute(*override, ec);
    return (ec ? *override : absolute).lexically_normal();
  }
  if (xdgDataHome && *xdgDataHome && fs::path(xdgDataHome).is_absolute())
    return (fs::path(xdgDataHome) / kGameFolder).lexically_normal();
  if (home && *home && fs::path(home).is_absolute())
    return (fs::path(home) / ".local" / "share" / kGameFolder).lexically_normal();
  return {};
}

fs::path dataDir(const std::optional<fs::path>& override) {
  const char* home = std::getenv("HOME");
  if (!home || !*home) home = homeFromPasswd();
  return resolveDataDir(override, std::getenv("XDG_DATA_HOME"), home);
}

bool ensureDataDir(const fs::path& folder, std::string* error) {
  auto fail = [&](const fs::path& where, const std::string& why) {
    if (error) {
      *error = "cannot create the data folder " + folder.string() + ": ";
      if (where != folder) *error += where.string() + " ";
      *error += why;
    }
    return false;
  };
  if (folder.empty()) {
    if (error) *error = "no data folder (neither XDG_DATA_HOME nor HOME gives one)";
    return false;
  }

  // Walk down from the root so every missing level is made by us with 0700,
  // rather than letting a library pick the mode from the umask.
  fs::path current;
  for (const fs::path& part : folder) {
    current /= part;
    if (current == current.root_path()) continue;
    struct stat st {};
    if (::stat(current.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return fail(current, "exists and is not a folder");
      continue;
    }
    if (errno != ENOENT) return fail(current, std::strerror(errno));
    if (::mkdir(current.c_str(), 0700) != 0) {
      int err = errno;
      // Another process (a second copy of the game) may have just made it.
      if (err == EEXIST && ::stat(current.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) continue;
      return fail(current, std::strerror(err));
    }
    // mkdir applies the umask; the folder must be exactly owner-only.
    if (::chmod(current.c_str(), 0700) != 0) return fail(current, std::strerror(errno));
  }
  return true;
}

}  // namespace eng
