#pragma once
// Writing files into folders the player (or anyone with a shell) can also
// put things in. Nothing here follows a symbolic link, opens a file that is
// already there or waits on a special file: a FIFO in the place of a file
// the game writes would otherwise hold the game in open() for good, and a
// planted link would make it overwrite a file elsewhere.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace base {

// What a file of this mode is, for messages: "a folder", "a FIFO", "a
// device", "a socket", "a symbolic link" or "a file".
std::string fileKindText(mode_t mode);

// Creates `file` (mode 0600), failing if anything is already at that name,
// writes `bytes` and flushes them to disk. On failure the file is gone again
// and `why` says what went wrong, naming the file.
bool writeNewFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes, std::string* why);

// Whether `name` is one the game writes a file under until it is complete:
// "<name>.tmp" beside the file, or the hidden ".<name>.part".
bool isTemporaryName(std::string_view name);

// Removes what is left at `temp` by a writer that was killed (a file, a
// link, a FIFO: the entry, never what a link points to). False, with a
// reason, for a folder or a name that cannot be removed.
bool removeLeftover(const std::filesystem::path& temp, std::string* why);

// Writes `file` whole or not at all: `writeTemp` creates `temp` (a name
// beside `file`) exclusively, say with writeNewFile, and it is then renamed
// over `file`, so a crash leaves the old file or the new one. A leftover at
// `temp` is removed first. Refused, without touching anything, when `file`
// is a folder or a special file; a link at `file` is replaced, not followed.
bool replaceFile(const std::filesystem::path& file, const std::filesystem::path& temp,
                 const std::function<bool(const std::filesystem::path& temp, std::string* why)>& writeTemp,
                 std::string* why);
// replaceFile in two halves, for a caller that spreads the work over time:
// the first does all but the rename (`file` is left as it was), the second
// renames `temp` over `file`. A crash between them leaves the old file and
// a leftover that the next write removes.
bool writeReplacement(const std::filesystem::path& file, const std::filesystem::path& temp,
                      const std::function<bool(const std::filesystem::path& temp, std::string* why)>& writeTemp,
                      std::string* why);
bool renameReplacement(const std::filesystem::path& file, const std::filesystem::path& temp, std::string* why);

}  // namespace base
