/*
 * Filters lines by a global level and hands them to the installed sink, or else to stderr.
 */
#include "base/Log.h"

#include <cstdio>

namespace base::log {
namespace {
LogLevel g_level = LogLevel::Warning;
Sink g_sink;

const char* prefix(LogLevel l) {
  switch (l) {
    case LogLevel::Debug: return "debug";
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  // Reached only by a value outside the enum.
  return "?";
}
}  // namespace

void setLevel(LogLevel level) { g_level = level; }
LogLevel level() { return g_level; }
void setSink(Sink sink) { g_sink = std::move(sink); }

void write(LogLevel lvl, std::string_view line) {
  // Errors are always shown, whatever the level.
  if (lvl < g_level && lvl != LogLevel::Error) return;
  if (g_sink) {
    g_sink(lvl, line);
    return;
  }
  // A string_view need not end in a null, so its length is passed as the precision.
  std::fprintf(stderr, "[%s] %.*s\n", prefix(lvl), static_cast<int>(line.size()), line.data());
}

}  // namespace base::log
