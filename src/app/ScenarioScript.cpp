#include "app/ScenarioScript.h"

#include <sys/stat.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "base/FileRead.h"

namespace tapway {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

struct Word {
  std::string text;
  bool quoted = false;
  bool empty() const { return text.empty() && !quoted; }
  // An unquoted word starting with "#" begins a comment.
  bool comment() const { return !quoted && !text.empty() && text.front() == '#'; }
};

// Splits off the next word of `rest`: a run of non-blanks, or a text in
// double quotes (for names with spaces: "/Main Camera"). Empty when none is
// left; an unclosed quote is refused.
Word nextWord(std::string_view& rest, const std::string& where) {
  std::size_t b = 0;
  while (b < rest.size() && isBlank(rest[b])) ++b;
  Word w;
  if (b < rest.size() && rest[b] == '"') {
    const std::size_t close = rest.find('"', b + 1);
    if (close == std::string_view::npos) throw ScenarioError(where + "a quote is not closed");
    w.text = std::string(rest.substr(b + 1, close - b - 1));
    w.quoted = true;
    rest.remove_prefix(close + 1);
    if (!rest.empty() && !isBlank(rest.front())) throw ScenarioError(where + "expected a blank after a closing quote");
    return w;
  }
  std::size_t e = b;
  while (e < rest.size() && !isBlank(rest[e])) ++e;
  w.text = std::string(rest.substr(b, e - b));
  rest.remove_prefix(e);
  return w;
}

std::string_view trimmedStart(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  return s;
}

const char* describeKind(ArgKind k) {
  switch (k) {
    case ArgKind::Count: return "a whole number of 0 or more";
    case ArgKind::Int32: return "a whole number from -2147483648 to 2147483647";
    case ArgKind::Float: return "a number";
    case ArgKind::Duration: return "a number of seconds of 0 or more";
    default: return "a word";
  }
}

bool convert(ArgKind kind, std::string_view text, ScenarioArg& out) {
  const char* b = text.data();
  const char* e = text.data() + text.size();
  if (!text.empty() && text.front() == '+') ++b;  // from_chars refuses a plus sign
  switch (kind) {
    case ArgKind::Count:
    case ArgKind::Int32: {
      std::int64_t v = 0;
      auto r = std::from_chars(b, e, v);
      if (r.ec != std::errc() || r.ptr != e || b == e) return false;
      if (kind == ArgKind::Count && v < 0) return false;
      if (kind == ArgKind::Int32 &&
          (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()))
        return false;
      out.integer = v;
      return true;
    }
    case ArgKind::Float:
    case ArgKind::Duration: {
      // Parsed as a float directly, so "0.1" is the same float the store and
      // the engine would hold (no double rounding through a double).
      float v = 0;
      auto r = std::from_chars(b, e, v);
      if (r.ec != std::errc() || r.ptr != e || b == e || !std::isfinite(v)) return false;
      if (kind == ArgKind::Duration && v < 0) return false;
      out.number = v;
      return true;
    }
    default: return true;
  }
}

std::string plural(std::size_t n, const char* word) { return std::to_string(n) + " " + word + (n == 1 ? "" : "s"); }

}  // namespace

std::string scenarioWhere(const std::string& file, int line) { return file + ":" + std::to_string(line) + ": "; }

Scenario parseScenario(std::string_view text, const std::string& file, std::span<const CommandSyntax> commands) {
  // Some editors start a UTF-8 file with a byte-order mark; it is not part
  // of the first command.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  Scenario sc;
  sc.file = file;
  int lineNo = 0;
  std::size_t pos = 0;
  while (pos <= text.size()) {
    std::size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);  // files saved on Windows

    std::string_view rest = line;
    const std::string where = scenarioWhere(file, lineNo);
    const Word name = nextWord(rest, where);
    if (name.empty() || name.comment()) {
      if (nl == text.size()) break;
      continue;
    }
    const CommandSyntax* syntax = nullptr;
    for (const CommandSyntax& c : commands)
      if (c.name == name.text) syntax = &c;
    if (!syntax) throw ScenarioError(where + "unknown command \"" + name.text + "\"");

    ScenarioCommand cmd;
    cmd.line = lineNo;
    cmd.name = name.text;
    const bool freeText = !syntax->args.empty() && syntax->args.back() == ArgKind::Text;
    const std::size_t words = syntax->args.size() - (freeText ? 1 : 0);
    auto wrongCount = [&] {
      std::string want = freeText ? "at least " + plural(words, "argument") : plural(words, "argument");
      return ScenarioError(where + cmd.name + " takes " + want + " (usage: " + syntax->usage + ")");
    };
    for (std::size_t i = 0; i < words; ++i) {
      Word w = nextWord(rest, where);
      if (w.empty() || w.comment()) throw wrongCount();
      ScenarioArg arg;
      arg.text = std::move(w.text);
      if (!convert(syntax->args[i], arg.text, arg))
        throw ScenarioError(where + cmd.name + ": expected " + describeKind(syntax->args[i]) + ", got \"" + arg.text +
                            "\" (usage: " + syntax->usage + ")");
      cmd.args.push_back(std::move(arg));
    }
    if (freeText) {
      // Blanks at either end are invisible in the file, so they are not part
      // of the text (an "expect" lined up with spaces still compares).
      std::string_view t = trimmedStart(rest);
      while (!t.empty() && isBlank(t.back())) t.remove_suffix(1);
      cmd.args.push_back(ScenarioArg{std::string(t)});
    } else {
      const Word extra = nextWord(rest, where);
      if (!extra.empty() && !extra.comment()) throw wrongCount();
    }
    if (syntax->check)
      if (std::string why = syntax->check(cmd.args); !why.empty())
        throw ScenarioError(where + cmd.name + ": " + why + " (usage: " + syntax->usage + ")");
    sc.commands.push_back(std::move(cmd));
    if (nl == text.size()) break;
  }
  return sc;
}

Scenario loadScenario(const std::filesystem::path& file, std::span<const CommandSyntax> commands) {
  const std::string name = file.string();
  // A FIFO given as the script must not hang the start waiting for a
  // writer; it is refused like any other file that is not a regular one (a
  // folder, /dev/zero, a terminal).
  base::FileRead read = base::readRegularFile(file, kMaxScenarioBytes);
  switch (read.failure) {
    case base::ReadFailure::None: break;
    case base::ReadFailure::Missing:
    case base::ReadFailure::DanglingLink:
    case base::ReadFailure::CannotOpen:
      throw ScenarioError(name + ": cannot open the scenario file: " + std::strerror(read.error));
    case base::ReadFailure::CannotStat:
    case base::ReadFailure::CannotRead:
      throw ScenarioError(name + ": cannot read the scenario file: " + std::strerror(read.error));
    case base::ReadFailure::NotRegular:
      if (S_ISDIR(read.mode)) throw ScenarioError(name + ": is a folder, not a scenario file");
      throw ScenarioError(name + ": is not a regular file, so it cannot be a scenario file");
    case base::ReadFailure::TooLong:
      throw ScenarioError(name + ": the scenario file is longer than " + std::to_string(kMaxScenarioBytes) +
                          " bytes; split it or trim it");
  }
  return parseScenario(read.bytes, name, commands);
}

}  // namespace tapway
