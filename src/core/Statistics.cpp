/*
 * Keeps play statistics as one text record per level and turns them into totals, a heat map and a
 * CSV table. Each event method reads the level's record through decode, changes the struct and
 * writes the whole text back through encode, so nothing is cached between calls. Stored text may
 * be damaged, so decode drops what it cannot parse and raises negative counts to 0 before an event
 * adds to them.
 */
#include "core/Statistics.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <span>
#include <utility>

#include "core/Saturating.h"
#include "base/FileWrite.h"
#include "engine/store/Store.h"

namespace tapway {
namespace {

// Accepts a number only when it fills the whole text and fits T: "12x", " 5" and "+5" are refused.
// On refusal *out keeps its earlier value, which is how decode falls back to the struct's zeros.
template <typename T>
bool parseNumber(std::string_view text, T* out) {
  T v{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || end != text.data() + text.size()) return false;
  *out = v;
  return true;
}

// Counts never go below 0 (a damaged record) nor wrap.
int counted(int v) { return std::max(v, 0); }

// Rounds to the nearest spot unit, so 1.3 becomes 5 (5.2 rounded). A NaN or infinite position
// becomes 0, and the clamp must come before the cast because converting an out-of-range double to
// an integer is undefined.
std::int32_t toUnits(float world) {
  const double u = std::round(static_cast<double>(world) / Statistics::kSpotUnit);
  constexpr double lo = std::numeric_limits<std::int32_t>::min(), hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(std::isfinite(u) ? u : 0.0, lo, hi));
}

std::vector<LevelStats::Spot> decodeSpots(std::string_view text) {
  std::vector<LevelStats::Spot> spots;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view one = text.substr(0, space);
    // The rest is cut off before the pair is checked, so the continue below moves past a bad pair
    // instead of looping on it.
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    const std::size_t comma = one.find(',');
    LevelStats::Spot s;
    if (comma == std::string_view::npos || !parseNumber(one.substr(0, comma), &s.x) ||
        !parseNumber(one.substr(comma + 1), &s.y))
      continue;
    spots.push_back(s);
  }
  // A record from elsewhere with more than the bound keeps its newest.
  if (spots.size() > Statistics::kMaxSpots)
    spots.erase(spots.begin(), spots.end() - static_cast<std::ptrdiff_t>(Statistics::kMaxSpots));
  return spots;
}

void store(eng::Store& s, int level, const LevelStats& stats) { s.setRecord(Statistics::recordName(level), Statistics::encode(stats)); }

std::string seconds(std::int64_t steps) {
  char text[32];
  // 1234 steps print as "24.68"; even the largest 64-bit count fits the buffer.
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(steps) / Statistics::kStepsPerSecond);
  return text;
}

}  // namespace

std::string Statistics::recordName(int level) { return "Level" + std::to_string(level); }

LevelStats Statistics::read(const eng::Store& s, int level) {
  const std::string* text = s.record(recordName(level));
  return text ? decode(*text) : LevelStats{};
}

void Statistics::attempt(eng::Store& s, int level) {
  if (level < 1) return;
  LevelStats stats = read(s, level);
  stats.attempts = saturatingAdd(stats.attempts, 1);
  store(s, level, stats);
}

void Statistics::death(eng::Store& s, int level, eng::Vec3 at, int steps) {
  if (level < 1) return;
  LevelStats stats = read(s, level);
  stats.deaths = saturatingAdd(stats.deaths, 1);
  stats.steps += std::max(steps, 0);
  // Dropping the front entry before adding one keeps the list within kMaxSpots and oldest first.
  if (stats.spots.size() >= kMaxSpots) stats.spots.erase(stats.spots.begin());
  stats.spots.push_back({toUnits(at.x), toUnits(at.y)});
  store(s, level, stats);
}

void Statistics::finish(eng::Store& s, int level, int diamonds, int steps) {
  if (level < 1) return;
  LevelStats stats = read(s, level);
  steps = std::max(steps, 0);
  stats.finishes = saturatingAdd(stats.finishes, 1);
  stats.bestDiamonds = std::max(stats.bestDiamonds, diamonds);
  // A bestSteps of 0 means no timed finish yet, so a run of 0 steps is not stored as a best. With
  // 900 kept, a run of 850 replaces it and one of 950 does not.
  if (steps > 0 && (stats.bestSteps == 0 || steps < stats.bestSteps)) stats.bestSteps = steps;
  stats.steps += steps;
  store(s, level, stats);
}

void Statistics::played(eng::Store& s, int level, int steps) {
  if (level < 1 || steps <= 0) return;
  LevelStats stats = read(s, level);
  stats.steps += steps;
  store(s, level, stats);
}

std::vector<HeatCell> Statistics::heatCells(const LevelStats& stats) {
  // Tiles are one world unit, centred on whole coordinates.
  std::map<std::pair<long, long>, int> byTile;
  // Spots go back to world units and round to the nearest tile: x values of 3 and 5 are 0.75 and
  // 1.25, both on tile 1.
  for (const LevelStats::Spot& s : stats.spots)
    ++byTile[{std::lround(s.x * static_cast<double>(kSpotUnit)), std::lround(s.y * static_cast<double>(kSpotUnit))}];
  std::vector<HeatCell> cells;
  for (const auto& [tile, n] : byTile)
    cells.push_back({{static_cast<float>(tile.first), static_cast<float>(tile.second)}, n});
  // The map yields tiles ordered by x, then y, and the stable sort keeps that order among tiles
  // with equal deaths.
  std::stable_sort(cells.begin(), cells.end(), [](const HeatCell& a, const HeatCell& b) { return a.deaths > b.deaths; });
  return cells;
}

std::string Statistics::encode(const LevelStats& st) {
  // Fields end at ';', a name at '=', spots are split by spaces and x from y by a comma. decode
  // splits on the same characters, so a new field's value must not contain ';'.
  std::string out = "attempts=" + std::to_string(st.attempts) + ";deaths=" + std::to_string(st.deaths) +
                    ";finishes=" + std::to_string(st.finishes) + ";bestDiamonds=" + std::to_string(st.bestDiamonds) +
                    ";bestSteps=" + std::to_string(st.bestSteps) + ";steps=" + std::to_string(st.steps) + ";spots=";
  for (std::size_t i = 0; i < st.spots.size(); ++i) {
    if (i) out += ' ';
    out += std::to_string(st.spots[i].x) + "," + std::to_string(st.spots[i].y);
  }
  return out;
}

// A missing or unreadable field stays at zero while the others are still read:
// "attempts=3;deaths=x" gives 3 attempts and 0 deaths.
LevelStats Statistics::decode(std::string_view text) {
  LevelStats st;
  while (!text.empty()) {
    const std::size_t semi = text.find(';');
    const std::string_view field = text.substr(0, semi);
    text = semi == std::string_view::npos ? std::string_view() : text.substr(semi + 1);
    const std::size_t eq = field.find('=');
    if (eq == std::string_view::npos) continue;
    const std::string_view name = field.substr(0, eq), value = field.substr(eq + 1);
    // Fields this version does not know are a later version's: skipped.
    if (name == "attempts") parseNumber(value, &st.attempts);
    else if (name == "deaths") parseNumber(value, &st.deaths);
    else if (name == "finishes") parseNumber(value, &st.finishes);
    else if (name == "bestDiamonds") parseNumber(value, &st.bestDiamonds);
    else if (name == "bestSteps") parseNumber(value, &st.bestSteps);
    else if (name == "steps") parseNumber(value, &st.steps);
    else if (name == "spots") st.spots = decodeSpots(value);
  }
  st.attempts = counted(st.attempts);
  st.deaths = counted(st.deaths);
  st.finishes = counted(st.finishes);
  st.bestDiamonds = counted(st.bestDiamonds);
  st.bestSteps = counted(st.bestSteps);
  st.steps = std::max<std::int64_t>(st.steps, 0);
  return st;
}

Statistics::Totals Statistics::totals(const eng::Store& s, int lastLevel) {
  Totals t;
  for (int n = 1; n <= lastLevel; ++n) {
    // Without this test read would return zeros and the level would count as played.
    if (!s.record(recordName(n))) continue;
    const LevelStats st = read(s, n);
    ++t.levelsPlayed;
    t.attempts = saturatingAdd(t.attempts, st.attempts);
    t.deaths = saturatingAdd(t.deaths, st.deaths);
    t.finishes = saturatingAdd(t.finishes, st.finishes);
    t.steps += st.steps;
  }
  return t;
}

std::string Statistics::csv(const eng::Store& s, int lastLevel) {
  std::string out = "level,attempts,deaths,finishes,best_diamonds,best_time_s,time_played_s\n";
  for (int n = 1; n <= lastLevel; ++n) {
    if (!s.record(recordName(n))) continue;
    const LevelStats st = read(s, n);
    // A level with no timed finish gets an empty best_time_s column, since 0.00 would look like a
    // record time.
    out += std::to_string(n) + "," + std::to_string(st.attempts) + "," + std::to_string(st.deaths) + "," +
           std::to_string(st.finishes) + "," + std::to_string(st.bestDiamonds) + "," +
           (st.bestSteps > 0 ? seconds(st.bestSteps) : std::string()) + "," + seconds(st.steps) + "\n";
  }
  return out;
}

bool Statistics::exportCsv(const eng::Store& s, int lastLevel, const std::filesystem::path& folder, std::string* why) {
  const std::string text = csv(s, lastLevel);
  const std::filesystem::path file = folder / kCsvName;
  // The temporary file shares the target's folder, so the rename does not have to cross file
  // systems.
  const std::filesystem::path temp = folder / ("." + std::string(kCsvName) + ".part");
  return base::replaceFile(
      file, temp,
      [&](const std::filesystem::path& t, std::string* w) {
        return base::writeNewFile(
            t, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()), w);
      },
      why);
}

}  // namespace tapway
