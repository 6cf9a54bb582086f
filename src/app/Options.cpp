/*
 * Turns the command line into options and locates the folders the program starts from. The parser
 * finds each option by name in a table whose entries say whether a value follows and hold the
 * function that checks and stores it. An error text from such a function ends the parse at once.
 * The folder search tries a fixed list of places and takes the first that exists; two of them hang
 * on the executable's own folder.
 */
#include "app/Options.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <functional>
#include <map>
#include <system_error>

namespace tapway {
namespace fs = std::filesystem;

namespace {

// Accepts plain digits only, for signed and unsigned types alike. The sign test comes first
// because from_chars would take a minus for a signed type. An overflowing number fails through the
// error code, and trailing characters through the end check. "12x" still writes 12 to out before
// returning false, so callers must not use out after a failure.
template <class N>
bool parseNumber(const std::string& text, N& out) {
  if (text.empty() || text[0] == '+' || text[0] == '-') return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  return ec == std::errc() && ptr == text.data() + text.size();
}

struct OptionSpec {
  bool takesValue;
  // Applies the value; returns an error text, empty when fine.
  std::function<std::string(AppOptions&, const std::string&)> apply;
};

// Built once, on the first call, and shared afterwards. Each function spells out std::string on
// its returns because a lambda's return statements must all deduce the same type; a bare literal
// beside std::string() would not compile.
const std::map<std::string, OptionSpec, std::less<>>& optionTable() {
  static const std::map<std::string, OptionSpec, std::less<>> table = {
      {"--data-dir",
       {true,
        [](AppOptions& o, const std::string& v) {
          if (v.empty()) return std::string("--data-dir needs a folder");
          o.dataDir = v;
          return std::string();
        }}},
      {"--assets",
       {true,
        [](AppOptions& o, const std::string& v) {
          if (v.empty()) return std::string("--assets needs a folder");
          o.assets = v;
          return std::string();
        }}},
      {"--seed",
       {true,
        [](AppOptions& o, const std::string& v) {
          if (!parseNumber(v, o.seed))
            return "--seed needs a whole number from 0 to 18446744073709551615, not \"" + v + "\"";
          return std::string();
        }}},
      {"--scene",
       {true,
        [](AppOptions& o, const std::string& v) {
          if (v.empty()) return std::string("--scene needs a scene name");
          o.scene = v;
          return std::string();
        }}},
      {"--script",
       {true,
        [](AppOptions& o, const std::string& v) {
          if (v.empty()) return std::string("--script needs a file");
          o.script = v;
          return std::string();
        }}},
      {"--frames",
       {true,
        [](AppOptions& o, const std::string& v) {
          // Parsed into a local first, so a refused value leaves the option as it was. Zero is
          // accepted.
          std::int64_t n = 0;
          if (!parseNumber(v, n)) return "--frames needs a whole number of frames, not \"" + v + "\"";
          o.frames = n;
          return std::string();
        }}},
      {"--headless",
       {false,
        [](AppOptions& o, const std::string&) {
          o.headless = true;
          return std::string();
        }}},
      {"--autoplay",
       {false,
        [](AppOptions& o, const std::string&) {
          o.autoplay = true;
          return std::string();
        }}},
      {"--verbose",
       {false,
        [](AppOptions& o, const std::string&) {
          o.verbose = true;
          return std::string();
        }}},
      {"--model-plays",
       {true,
        [](AppOptions& o, const std::string& v) {
          int n = 0;
          if (!parseNumber(v, n) || n < 0) return "--model-plays needs a whole number of runs, not \"" + v + "\"";
          o.modelPlays = n;
          return std::string();
        }}},
      {"--validate-levels",
       {false,
        [](AppOptions& o, const std::string&) {
          o.validateLevels = true;
          return std::string();
        }}},
      {"--levels",
       {true,
        [](AppOptions& o, const std::string& v) {
          // N or FIRST-LAST, level numbers from 1.
          const auto dash = v.find('-');
          int first = 0, last = 0;
          // A single number sets both ends: "12" gives 12 to 12. "3-7" splits at the first dash
          // into 3 and 7. "-5" fails on its empty first half, "3-7-9" on the second half "7-9",
          // and "5-3" on the order check below.
          const bool ok = dash == std::string::npos
                              ? parseNumber(v, first) && (last = first) > 0
                              : parseNumber(v.substr(0, dash), first) && parseNumber(v.substr(dash + 1), last);
          if (!ok || first < 1 || last < first)
            return "--levels needs N or FIRST-LAST (levels from 1), not \"" + v + "\"";
          o.levelsFirst = first;
          o.levelsLast = last;
          return std::string();
        }}},
  };
  return table;
}

}  // namespace

// Reads the arguments from left to right and stops at the first error; options applied before it
// remain in the result. A repeated option is applied again, so the later value replaces the
// earlier one.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args) {
  ParsedCommandLine r;
  // Captures the result by reference and returns a copy of it, so a caller can set the error and
  // leave in one statement.
  auto fail = [&](std::string message) {
    r.action = ParsedCommandLine::Action::Error;
    r.error = std::move(message);
    return r;
  };
  // Only noted here and acted on after the loop, so a bad argument anywhere on the line is
  // reported even when help was asked for.
  bool help = false, version = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      help = true;
      continue;
    }
    if (arg == "--version") {
      version = true;
      continue;
    }
    // Matches at position 0 only. A single-dash argument other than -h ends here too.
    if (arg.rfind("--", 0) != 0) return fail("unexpected argument \"" + arg + "\"");
    const auto eq = arg.find('=');
    // Without an equals sign eq is npos and substr yields the whole argument. With "--seed=5" the
    // name is "--seed" and the value "5"; only the first equals sign splits, so a value may
    // contain more.
    const std::string name = arg.substr(0, eq);
    auto it = optionTable().find(name);
    if (it == optionTable().end()) return fail("unknown option \"" + name + "\"");
    const OptionSpec& spec = it->second;
    std::string value;
    if (spec.takesValue) {
      if (eq != std::string::npos) {
        value = arg.substr(eq + 1);
      } else {
        if (i + 1 >= args.size()) return fail(name + " needs a value");
        // Steps past the value so the loop does not read it as an option. It is taken as it
        // stands, even when it begins with two dashes.
        value = args[++i];
      }
    } else if (eq != std::string::npos) {
      return fail(name + " takes no value");
    }
    if (std::string err = spec.apply(r.options, value); !err.empty()) return fail(err);
  }
  // Help wins when both were given.
  if (help)
    r.action = ParsedCommandLine::Action::Help;
  else if (version)
    r.action = ParsedCommandLine::Action::Version;
  return r;
}

// Plain text kept apart from the option table: an option added, renamed or given another default
// has to be changed here as well.
std::string usageText() {
  return "usage: tapway [options]\n"
         "  --data-dir DIR   folder of the saved progress (default: $XDG_DATA_HOME/tapway\n"
         "                   or ~/.local/share/tapway)\n"
         "  --assets DIR     the game's assets folder (default: $TAPWAY_ASSETS, ./assets,\n"
         "                   or the one beside the program)\n"
         "  --seed N         random seed (default 1)\n"
         "  --scene NAME     scene to open (default Menu, the title; the engine demo: Demo)\n"
         "  --headless       no window and no sound; frames are stepped at a fixed 60 Hz\n"
         "                   as fast as the machine allows\n"
         "  --frames N       stop after N frames (headless default 600 when no script runs)\n"
         "  --script FILE    run a scenario (see README.md)\n"
         "  --autoplay       let the game play itself\n"
         "  --verbose        diagnostic log lines on stderr\n"
         "  --validate-levels  play every level headless with the bot, check it and\n"
         "                   print its tap windows; exit 1 when a level breaks a rule\n"
         "  --levels N|A-B   the levels --validate-levels plays (default: all)\n"
         "  --model-plays N  --validate-levels also has the human model play each level\n"
         "                   N times per skill, watching the runner (slow: minutes)\n"
         "  --help           this text\n"
         "  --version        the program's version\n";
}

std::string versionText() { return std::string("tapway ") + TAPWAY_VERSION; }

// Returns the first candidate that is a directory, as an absolute normalized path, or an empty
// path when none is. A set but unusable envAssets is no error; the search moves on to the next
// place.
fs::path findAssetsDir(const char* envAssets, const fs::path& currentDir, const fs::path& exeDir,
                       std::vector<std::string>* tried) {
  std::vector<fs::path> candidates;
  if (envAssets && *envAssets) candidates.emplace_back(envAssets);
  candidates.push_back(currentDir / "assets");
  if (!exeDir.empty()) {
    // With the program in /src/build/bin these two give /src/assets and
    // /src/build/share/tapway/assets.
    candidates.push_back(exeDir / ".." / ".." / "assets");
    candidates.push_back(exeDir / ".." / "share" / "tapway" / "assets");
  }
  for (const fs::path& c : candidates) {
    std::error_code ec;
    const std::string shown = c.lexically_normal().string();
    // Records each place in normalized form, the successful one included, and skips those already
    // in the list, which the caller may have filled before.
    if (tried && std::find(tried->begin(), tried->end(), shown) == tried->end()) tried->push_back(shown);
    // The error code overload keeps an unreadable or missing place from throwing; it counts as no
    // directory.
    if (fs::is_directory(c, ec)) return fs::absolute(c, ec).lexically_normal();
  }
  return {};
}

// Asks Linux for the running program's real path first, which does not depend on how it was
// started. The fallback resolves argv0 against the current directory at the time of the call. An
// empty result, passed on as exeDir, makes findAssetsDir leave out the places beside the program.
fs::path executableDir(const char* argv0) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && !self.empty()) return self.parent_path();
  if (argv0 && *argv0) {
    fs::path p = fs::absolute(argv0, ec);
    if (!ec) return p.parent_path();
  }
  return {};
}

}  // namespace tapway
