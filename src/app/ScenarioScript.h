#pragma once
// A scenario file: one command per line, read and checked as a whole before
// anything runs, so a typo on line 40 does not fail a run half-way through.
//
// Lines are split at spaces and tabs; a word in double quotes may hold
// blanks ("/Main Camera"). A line whose first word starts with "#" is a
// comment, blank lines are skipped, and on commands without free text a word
// starting with "#" ends the line ("frames 60   # one second").
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tapway {

// What one argument of a command may hold.
enum class ArgKind {
  Word,      // one word (a name, an object path, a key)
  Count,     // a whole number >= 0
  Int32,     // a whole number that fits 32 bits, sign allowed
  Float,     // a finite 32-bit float, sign allowed
  Duration,  // a finite float >= 0 (seconds)
  Text,      // the rest of the line, blanks at both ends dropped (may be empty); last only
};

struct ScenarioArg {
  std::string text;
  double number = 0;         // Float and Duration (exactly the float value)
  std::int64_t integer = 0;  // Count and Int32
};

struct CommandSyntax {
  std::string name;
  std::vector<ArgKind> args;
  std::string usage;  // "frames N", shown with errors
  // A further check of the arguments once their kinds are right: the reason
  // they are refused, or empty.
  std::function<std::string(const std::vector<ScenarioArg>&)> check = nullptr;
};

struct ScenarioCommand {
  int line = 0;
  std::string name;
  std::vector<ScenarioArg> args;
};

struct Scenario {
  std::string file;  // as named on the command line; used in every message
  std::vector<ScenarioCommand> commands;
};

// A refused line, or a command that failed while running. The message starts
// with "<file>:<line>: ".
class ScenarioError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

std::string scenarioWhere(const std::string& file, int line);

// The longest scenario file read. Scripts are written by hand or by a
// small generator and run to a few hundred lines; a file past this is a
// mistake (a recording, a binary, /dev/zero) and would only fill memory.
inline constexpr std::size_t kMaxScenarioBytes = 4 << 20;

// Throws ScenarioError for the first bad line. A UTF-8 byte-order mark at
// the start of the text is skipped.
Scenario parseScenario(std::string_view text, const std::string& file, std::span<const CommandSyntax> commands);
// Reads the file first; a file that cannot be read, is not a regular file
// (a folder, a device, a pipe) or is longer than kMaxScenarioBytes is a
// ScenarioError too, before any line is looked at.
Scenario loadScenario(const std::filesystem::path& file, std::span<const CommandSyntax> commands);

}  // namespace tapway
