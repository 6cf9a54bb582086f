#pragma once
// The game's logger, in the base layer under the engine and the platform
// code, which both write to it. Diagnostics (debug/info) are off by default because some
// fire every frame; warnings and errors always reach stderr.
#include <functional>
#include <string>
#include <string_view>

namespace base {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

namespace log {

// Lowest level that is written. Default: Warning.
void setLevel(LogLevel level);
LogLevel level();
// Whether a line of this level is written; lets per-frame diagnostics skip
// building their text while they are off.
inline bool enabled(LogLevel l) { return l >= level() || l == LogLevel::Error; }

// Replaces the output (default: stderr). Tests capture lines with this; pass
// an empty function to restore stderr.
using Sink = std::function<void(LogLevel, std::string_view)>;
void setSink(Sink sink);

void write(LogLevel level, std::string_view line);
inline void debug(std::string_view line) { write(LogLevel::Debug, line); }
inline void info(std::string_view line) { write(LogLevel::Info, line); }
inline void warning(std::string_view line) { write(LogLevel::Warning, line); }
inline void error(std::string_view line) { write(LogLevel::Error, line); }

}  // namespace log
}  // namespace base
