#include "app/LevelValidator.h"

#include <algorithm>
#include <chrono>
#include <iomanip>
#include <set>
#include <sstream>
#include <utility>

#include "app/LevelRun.h"
#include "app/TapWindowSearch.h"
#include "core/SceneContract.h"
#include "engine/Object.h"

namespace tapway {
namespace fs = std::filesystem;
namespace n = names;

namespace {

constexpr int kNothingInView = 45;  // frames before a death with no block to tap for

std::string describeDeath(const LevelRun& run, bool nothingToTap) {
  if (nothingToTap)
    return "the runner died at " + tileText(run.x(), run.y()) +
           " with nothing ahead to tap for: a tap is needed where none can work";
  return "unfinishable: the runner died at " + tileText(run.x(), run.y());
}

}  // namespace

int LevelReport::jumps() const {
  return static_cast<int>(std::count_if(taps.begin(), taps.end(), [](const TapRecord& t) { return t.jump; }));
}

LevelValidator::LevelValidator(LevelValidatorOptions options) : o_(std::move(options)) {
  // The levels on disk, counted once: each level's check asks whether it
  // is the last.
  std::error_code ec;
  while (fs::exists(o_.assets / (n::levelDataPath(n::levelString(last_ + 1)) + ".json"), ec)) ++last_;
}

int LevelValidator::lastLevel() const { return last_; }

LevelReport LevelValidator::validate(int level) const {
  LevelReport r;
  r.level = level;
  const int last = lastLevel();
  if (level < 1 || level > last) {
    r.problems.push_back("no level data for " + n::levelString(level));
    return r;
  }
  const bool isLast = level == last;
  LevelRun run(o_.assets, o_.seed, level, isLast);
  TapWindowSearch pool(o_.jobs);
  std::set<eng::Object*> seen;
  std::vector<eng::Object*> tappedBlocks;
  int lastInView = -1;  // the last frame an arrow or jump block was in view
  while (run.state() == LevelRun::State::Running) {
    if (eng::Object* block = run.aheadBlock()) {
      lastInView = run.frames();
      if (!seen.count(block)) {
        seen.insert(block);
        pool.start(run, block);
      }
    }
    const bool tap = run.bot().shouldTap(run.engine());
    if (tap) {
      eng::Object* block = run.aheadBlock();
      TapRecord t;
      t.frame = run.frames();
      if (block) {
        t.jump = run.isJump(*block);
        t.x = block->position().x;
        t.y = block->position().y;
        pool.tapped(block, run.frames());
      }
      r.taps.push_back(t);
      tappedBlocks.push_back(block);
    }
    run.frame(tap);
  }
  const std::vector<TapWindowSearch::Result> windows = pool.finish();
  for (std::size_t i = 0; i < r.taps.size(); ++i)
    for (const TapWindowSearch::Result& w : windows)
      if (w.block == tappedBlocks[i] && w.window.first >= 0) {
        r.taps[i].window = w.window.last - w.window.first + 1;
        r.taps[i].early = w.firstFrame + w.window.first - r.taps[i].frame;
        r.taps[i].late = w.firstFrame + w.window.last - r.taps[i].frame;
        break;
      }

  r.frames = run.frames();
  r.diamonds = run.diamonds();
  r.collected = run.collected();
  r.problems = std::move(run.problems());
  switch (run.state()) {
    case LevelRun::State::Done: r.finished = true; break;
    case LevelRun::State::Dead:
      // Nothing to tap for in the last moments: no tap could have saved it.
      r.problems.push_back(describeDeath(run, lastInView < 0 || run.frames() - lastInView > kNothingInView));
      break;
    case LevelRun::State::Lost:
      r.problems.push_back("the runner left the level at " + tileText(run.x(), run.y()));
      break;
    case LevelRun::State::Stopped: r.problems.push_back("the runner stopped at " + tileText(run.x(), run.y())); break;
    case LevelRun::State::Timeout:
    case LevelRun::State::Running:
      r.problems.push_back(run.frames() <= 11
                               ? std::string("no runner was spawned")
                               : "the level did not end within " + std::to_string(LevelRun::kLimitFrames / 60) + " s");
      break;
  }
  if (r.finished && r.collected < r.diamonds)
    r.problems.push_back("collected " + std::to_string(r.collected) + " of " + std::to_string(r.diamonds) +
                         " diamonds in one run");

  for (std::size_t i = 0; i < r.taps.size(); ++i) {
    const TapRecord& t = r.taps[i];
    const std::string name = "tap " + std::to_string(i + 1) + " at " + tileText(t.x, t.y);
    if (t.window < 0) {
      r.problems.push_back(name + ": no window found");
    } else {
      if (t.window < kMinWindow)
        r.problems.push_back(name + ": window " + std::to_string(t.window) + " frames, below " +
                             std::to_string(kMinWindow));
      if (r.narrowest < 0 || t.window < r.narrowest) {
        r.narrowest = t.window;
        r.narrowestTap = static_cast<int>(i);
      }
    }
    if (i + 1 < r.taps.size()) {
      const int gap = r.taps[i + 1].frame - t.frame;
      if (gap < kMinGap)
        r.problems.push_back(name + " and the next: " + std::to_string(gap) + " frames apart, below " +
                             std::to_string(kMinGap));
      if (r.closest < 0 || gap < r.closest) {
        r.closest = gap;
        r.closestTap = static_cast<int>(i);
      }
    }
  }
  return r;
}

void LevelValidator::checkNarrowing(std::vector<LevelReport>& reports) {
  for (std::size_t i = 1; i < reports.size(); ++i) {
    LevelReport& r = reports[i];
    if (r.narrowest < 0) continue;
    int before = -1;
    for (std::size_t j = i >= kSteadyLevels ? i - kSteadyLevels : 0; j < i; ++j)
      if (reports[j].narrowest >= 0 && reports[j].level + kSteadyLevels >= r.level &&
          (before < 0 || reports[j].narrowest < before))
        before = reports[j].narrowest;
    if (before >= 0 && r.narrowest < before - kMaxNarrowing)
      r.problems.push_back("narrowest window " + std::to_string(r.narrowest) + " frames, more than " +
                           std::to_string(kMaxNarrowing) + " below the " + std::to_string(before) +
                           " of the levels before it");
  }
}

std::vector<LevelReport> LevelValidator::validateAll(std::ostream& out) const {
  const auto started = std::chrono::steady_clock::now();
  const int last = o_.last > 0 ? o_.last : lastLevel();
  std::vector<LevelReport> reports;
  for (int level = o_.first; level <= last; ++level) reports.push_back(validate(level));
  checkNarrowing(reports);
  int failed = 0;
  const LevelReport* narrow = nullptr;
  const LevelReport* close = nullptr;
  for (const LevelReport& r : reports) {
    out << reportLine(r) << "\n";
    if (o_.listTaps)
      for (std::size_t i = 0; i < r.taps.size(); ++i) {
        const TapRecord& t = r.taps[i];
        out << "  tap " << i + 1 << (t.jump ? " jump " : " turn ") << "at frame " << t.frame << ", block "
            << tileText(t.x, t.y) << ", window " << t.window << " frames (" << t.early << " to +" << t.late << ")\n";
      }
    for (const std::string& p : r.problems) out << "  " << n::levelString(r.level) << ": " << p << "\n";
    failed += !r.ok();
    if (r.narrowest >= 0 && (!narrow || r.narrowest < narrow->narrowest)) narrow = &r;
    if (r.closest >= 0 && (!close || r.closest < close->closest)) close = &r;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  out << reports.size() << " levels: " << reports.size() - static_cast<std::size_t>(failed) << " ok, " << failed
      << " failed";
  if (narrow) out << "; narrowest window " << narrow->narrowest << " frames (" << n::levelString(narrow->level) << ")";
  if (close) out << "; closest taps " << close->closest << " frames (" << n::levelString(close->level) << ")";
  out << "; " << std::fixed << std::setprecision(1) << seconds << " s\n";
  out.flush();
  return reports;
}

std::string reportLine(const LevelReport& r) {
  std::ostringstream s;
  s << n::levelString(r.level) << ": " << (r.ok() ? "ok" : "FAILED") << ", " << std::fixed << std::setprecision(2)
    << r.frames / 60.0 << " s, " << r.taps.size() << " taps, " << r.jumps() << " jumps, " << r.collected << "/"
    << r.diamonds << " diamonds, narrowest ";
  if (r.narrowest >= 0)
    s << r.narrowest << " frames (tap " << r.narrowestTap + 1 << ")";
  else
    s << "-";
  s << ", closest ";
  if (r.closest >= 0)
    s << r.closest << " frames (taps " << r.closestTap + 1 << "-" << r.closestTap + 2 << ")";
  else
    s << "-";
  return s.str();
}

}  // namespace tapway
