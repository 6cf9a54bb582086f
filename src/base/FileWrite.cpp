/*
 * Creates new files exclusively and replaces existing ones through a temporary name. Replacement
 * runs in a fixed order: check what is at the target, clear the leftover, let the callback write
 * the temporary, then rename it over the target. Failures return false and fill `why` when it is
 * given; a failed write or rename also tries to unlink the temporary.
 */
#include "base/FileWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace base {
namespace fs = std::filesystem;

std::string fileKindText(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a file";
}

bool writeNewFile(const fs::path& file, std::span<const std::uint8_t> bytes, std::string* why) {
  auto fail = [&](const std::string& what) {
    if (why) *why = file.string() + ": " + what;
    return false;
  };
  // O_EXCL never opens what is there (a link included, whatever O_NOFOLLOW
  // says), so a FIFO cannot make this wait.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    const int err = errno;
    struct stat st {};
    if (err == EEXIST && ::lstat(file.c_str(), &st) == 0) return fail("already there (" + fileKindText(st.st_mode) + ")");
    return fail(std::strerror(err));
  }
  std::size_t done = 0;
  int err = 0;
  // write may take fewer bytes than asked, so the loop goes on from `done`; an empty span leaves
  // an empty file.
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of 0 sets no errno; it is reported as a full disk so that the loop cannot spin.
      err = n < 0 ? errno : ENOSPC;
      break;
    }
    done += static_cast<std::size_t>(n);
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  // The first error wins: close runs in any case, but its errno counts only if the write and fsync
  // succeeded.
  if (::close(fd) != 0 && !err && errno != EINTR) err = errno;
  if (err) {
    ::unlink(file.c_str());
    return fail(std::strerror(err));
  }
  return true;
}

bool isTemporaryName(std::string_view name) {
  // Strictly longer than the tail: "a.tmp" and ".a.part" match, while a bare ".tmp" or ".part"
  // does not.
  auto ends = [&](std::string_view tail) { return name.size() > tail.size() && name.ends_with(tail); };
  return ends(".tmp") || (name.starts_with('.') && ends(".part"));
}

bool removeLeftover(const fs::path& temp, std::string* why) {
  struct stat st {};
  if (::lstat(temp.c_str(), &st) != 0) {
    if (errno == ENOENT) return true;
    if (why) *why = temp.string() + ": " + std::strerror(errno);
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    if (why) *why = temp.string() + " is a folder; it is in the way of the temporary file";
    return false;
  }
  // ENOENT means the entry went away after the lstat, which is the result wanted.
  if (::unlink(temp.c_str()) != 0 && errno != ENOENT) {
    if (why) *why = temp.string() + ": cannot remove the leftover " + fileKindText(st.st_mode) + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

bool replaceFile(const fs::path& file, const fs::path& temp,
                 const std::function<bool(const fs::path& temp, std::string* why)>& writeTemp, std::string* why) {
  return writeReplacement(file, temp, writeTemp, why) && renameReplacement(file, temp, why);
}

bool writeReplacement(const fs::path& file, const fs::path& temp,
                      const std::function<bool(const fs::path& temp, std::string* why)>& writeTemp, std::string* why) {
  struct stat st {};
  // A target that does not exist yet fails lstat and passes this check.
  if (::lstat(file.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) {
    if (why) *why = file.string() + " is " + fileKindText(st.st_mode) + ", not a file; left as it is";
    return false;
  }
  // Must come before writeTemp, whose exclusive create would fail on any entry left there.
  if (!removeLeftover(temp, why)) return false;
  if (!writeTemp(temp, why)) {
    // Ours if it is a plain file: nobody else writes under this name.
    if (::lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(temp.c_str());
    return false;
  }
  return true;
}

bool renameReplacement(const fs::path& file, const fs::path& temp, std::string* why) {
  if (::rename(temp.c_str(), file.c_str()) != 0) {
    const int err = errno;
    ::unlink(temp.c_str());
    if (why) *why = file.string() + ": " + std::strerror(err);
    return false;
  }
  // The new name reaches the disk with the folder.
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  // The outcome is ignored: the rename has already taken effect, so a folder that cannot be opened
  // or synced is no failure.
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return true;
}

}  // namespace base
