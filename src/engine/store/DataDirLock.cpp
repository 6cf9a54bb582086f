#include "engine/store/DataDirLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "base/FileWrite.h"

namespace eng {

DataDirLock::DataDirLock(const std::filesystem::path& folder) : folder_(folder) {
  const std::filesystem::path file = folder / kFileName;
  // O_NOFOLLOW: a link planted in the folder must not make us create or
  // truncate a file elsewhere.
  fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  const bool writable = fd_ >= 0;
  const bool readOnly = !writable && (errno == EACCES || errno == EROFS || errno == EPERM);
  // A read-only folder may still hold the file from an earlier run, and a
  // read-only descriptor can be locked all the same.
  if (readOnly) fd_ = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd_ < 0) {
    message_ = "cannot open the lock file " + file.string() + ": " + std::strerror(errno);
    state_ = readOnly ? State::ReadOnly : State::Unlocked;
    return;
  }

  // A FIFO or device planted at the name is no lock file (O_NONBLOCK kept
  // the open from waiting on it).
  if (struct stat st {}; ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    message_ = file.string() + " is " + base::fileKindText(st.st_mode) + ", not a lock file";
    ::close(fd_);
    fd_ = -1;
    return;
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    if (err != EWOULDBLOCK) {
      message_ = "cannot lock " + file.string() + ": " + std::strerror(err);
      ::close(fd_);
      fd_ = -1;
      return;
    }
    // The holder writes its process id into the file; show it when it is
    // there, it tells the player which window to close.
    char text[32] = {};
    const ssize_t got = ::pread(fd_, text, sizeof text - 1, 0);
    long pid = 0;
    if (got > 0) std::from_chars(text, text + got, pid);
    ::close(fd_);
    fd_ = -1;
    state_ = State::Taken;
    message_ = "another copy of the game";
    if (pid > 0) message_ += " (process " + std::to_string(pid) + ")";
    message_ += " is already playing with the saved progress in " + folder.string() +
                "; close it first, or give this one another folder with --data-dir";
    return;
  }
  state_ = State::Held;
  if (writable) {
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd_, 0) == 0) {
      [[maybe_unused]] ssize_t n = ::pwrite(fd_, pid.data(), pid.size(), 0);
    }
  }
}

int DataDirLock::removeLeftovers() const {
  if (state_ != State::Held) return 0;
  int removed = 0;
  auto sweep = [&](const std::filesystem::path& folder) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
      if (base::isTemporaryName(entry.path().filename().string()) && base::removeLeftover(entry.path(), nullptr)) ++removed;
  };
  sweep(folder_);
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder_, ec))
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) sweep(entry.path());
  return removed;
}

DataDirLock::~DataDirLock() {
  if (fd_ >= 0) ::close(fd_);
}

}  // namespace eng
