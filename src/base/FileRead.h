#pragma once
// Reading a whole file the player (or anyone with a shell) may have put
// anything at: a FIFO, a folder, a device, a link to one of them, or a file
// far too long. Nothing here waits on a special file or reads past the
// caller's limit; each caller says what went wrong in its own words.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>

namespace base {

enum class ReadFailure {
  None,
  Missing,       // nothing at the path
  DanglingLink,  // a symbolic link to nothing
  CannotOpen,    // open() refused it (`error`)
  CannotStat,    // fstat() on the open file failed (`error`)
  NotRegular,    // a folder, a FIFO, a device or a socket (`mode`, `viaLink`)
  TooLong,       // more than the caller's limit
  CannotRead,    // read() failed (`error`)
};

struct FileRead {
  std::string bytes;  // the whole file, when it was read
  ReadFailure failure = ReadFailure::None;
  int error = 0;         // errno for Missing, DanglingLink, CannotOpen, CannotStat, CannotRead
  mode_t mode = 0;       // what was opened, for NotRegular
  bool viaLink = false;  // NotRegular: the path is a symbolic link to it
  explicit operator bool() const { return failure == ReadFailure::None; }
};

// Reads the regular file at `file`, at most `maxBytes` of it (a file of more,
// or one that grows past that while it is read, is TooLong). It is opened
// before it is looked at and without waiting, so that a FIFO (or a link to
// one) cannot hold the caller in open(), and what the descriptor is, not
// what the name was a moment before, decides.
FileRead readRegularFile(const std::filesystem::path& file, std::size_t maxBytes);

}  // namespace base
