#include "services/ScreenshotFile.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "engine/store/DataDir.h"
#include "base/FileWrite.h"

namespace tapway {
namespace fs = std::filesystem;

namespace {

// More pictures than this in one second is not a player pressing a button.
constexpr int kMaxPerSecond = 1000;

// Gives `from` the name `to` unless `to` exists. A hard link fails on an
// existing name without touching it, so two writers never replace each
// other's picture; a folder whose file system has no hard links falls back to
// a look before a rename (one copy of the game runs per data folder, so
// nobody else is naming pictures there meanwhile).
enum class Placed { Done, Taken, Failed };
Placed placeNoReplace(const fs::path& from, const fs::path& to, std::string& error) {
  if (::link(from.c_str(), to.c_str()) == 0) {
    ::unlink(from.c_str());
    return Placed::Done;
  }
  const int linkErrno = errno;
  if (linkErrno == EEXIST) return Placed::Taken;
  std::error_code ec;
  if (fs::exists(fs::symlink_status(to, ec))) return Placed::Taken;
  fs::rename(from, to, ec);
  if (!ec) return Placed::Done;
  error = "cannot name it " + to.string() + ": " + ec.message() + " (link: " + std::strerror(linkErrno) + ")";
  return Placed::Failed;
}

}  // namespace

std::string ScreenshotFile::baseName(const std::tm& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d-%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                t.tm_min, t.tm_sec);
  return text;
}

std::string ScreenshotFile::baseName(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  return baseName(local);
}

ScreenshotFile::Result ScreenshotFile::write(const eng::FrameImage& frame, const fs::path& folder,
                                             const std::string& base) {
  Result r;
  if (folder.empty()) {
    r.error = "no folder for saved data";
    return r;
  }
  std::string why;
  if (!eng::ensureDataDir(folder, &why)) {
    r.error = why;
    return r;
  }
  const fs::path partial = folder / ("." + base + ".png.part");
  // A leftover of a share cut short by a kill is in the way of the new file,
  // which is made new (never through a link or onto a FIFO).
  if (!base::removeLeftover(partial, &why)) {
    r.error = why;
    return r;
  }
  if (!eng::writePng(frame, partial, &why)) {
    std::error_code ec;
    fs::remove(partial, ec);
    r.error = "cannot write " + partial.string() + ": " + why;
    return r;
  }
  for (int n = 1; n <= kMaxPerSecond; ++n) {
    const fs::path file = folder / (n == 1 ? base + ".png" : base + "-" + std::to_string(n) + ".png");
    const Placed placed = placeNoReplace(partial, file, r.error);
    if (placed == Placed::Done) {
      r.file = file;
      return r;
    }
    if (placed == Placed::Failed) break;
  }
  if (r.error.empty()) r.error = "every name of " + base + " is taken";
  std::error_code ec;
  fs::remove(partial, ec);
  return r;
}

}  // namespace tapway
