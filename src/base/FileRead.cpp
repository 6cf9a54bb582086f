/*
 * Reads a whole regular file into memory through one descriptor, or reports why it could not. The
 * path is opened first, the open descriptor is then checked for kind and size, and a loop reads
 * until the end of the file or one byte past the limit. Each failure goes through one lambda,
 * which drops partial bytes.
 */
#include "base/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace base {

FileRead readRegularFile(const std::filesystem::path& file, std::size_t maxBytes) {
  FileRead out;
  auto fail = [&](ReadFailure why, int error) {
    out.failure = why;
    out.error = error;
    out.bytes.clear();
    return out;
  };
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    // Saved first, because lstat may overwrite errno.
    const int err = errno;
    struct stat st {};
    if (err == ENOENT && ::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
      return fail(ReadFailure::DanglingLink, err);
    return fail(err == ENOENT ? ReadFailure::Missing : ReadFailure::CannotOpen, err);
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) return fail(ReadFailure::CannotStat, errno);
  if (!S_ISREG(st.st_mode)) {
    struct stat own {};
    out.mode = st.st_mode;
    out.viaLink = ::lstat(file.c_str(), &own) == 0 && S_ISLNK(own.st_mode);
    return fail(ReadFailure::NotRegular, 0);
  }
  if (static_cast<std::uintmax_t>(st.st_size) > maxBytes) return fail(ReadFailure::TooLong, 0);

  // Room for one byte past what fstat said, and past the limit at most: a
  // file that grows while it is read shows it.
  const std::size_t cap = maxBytes + 1;
  // With maxBytes 10 and a 10-byte file this is 11, so the last read finds the end without
  // growing; an 11th byte fills it and gives TooLong.
  out.bytes.resize(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  for (;;) {
    if (got == out.bytes.size()) {
      if (got >= cap) break;
      out.bytes.resize(std::min(cap, std::max<std::size_t>(got * 2, 4096)));
    }
    const ssize_t n = ::read(fd, out.bytes.data() + got, out.bytes.size() - got);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      return fail(ReadFailure::CannotRead, errno);
    }
    got += static_cast<std::size_t>(n);
  }
  if (got > maxBytes) return fail(ReadFailure::TooLong, 0);
  out.bytes.resize(got);
  return out;
}

}  // namespace base
