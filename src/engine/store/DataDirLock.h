#pragma once
// One copy of the game per data folder. Two copies on one folder would each
// write back their own copy of the keys they changed, and the later save
// silently undoes the other's progress. The lock is an flock() on a file in
// the folder, so the kernel frees it when the holder ends in any way (a
// crash or a SIGKILL included): there is never a stale lock to clear.
#include <filesystem>
#include <string>

namespace eng {

class DataDirLock {
 public:
  static constexpr const char* kFileName = "instance.lock";

  enum class State {
    Held,      // this process holds the folder
    Taken,     // another process holds it: do not open the store
    ReadOnly,  // the folder is read-only and holds no lock file: the
               // store cannot be written there either, so nothing is lost
    Unlocked,  // no lock for another reason (see message()); play goes on
  };

  // Tries once and never waits. `folder` must exist.
  explicit DataDirLock(const std::filesystem::path& folder);
  // Releases the lock (the kernel would too, at exit).
  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

  State state() const { return state_; }

  // Removes the temporary files a killed run left in the folder and its
  // subfolders (see isTemporaryName): only while this lock is held, as
  // until then another copy of the game may be writing them. Returns how
  // many were removed.
  int removeLeftovers() const;
  // For Taken: a sentence for the player naming the folder (and the other
  // process when known). For ReadOnly and Unlocked: why there is no lock.
  const std::string& message() const { return message_; }

 private:
  std::filesystem::path folder_;
  int fd_ = -1;
  State state_ = State::Unlocked;
  std::string message_;
};

}  // namespace eng
