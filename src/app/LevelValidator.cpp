/*
 * Plays levels with the bot, has every tap tried on other frames, and turns the outcomes into
 * reports of tap windows, problems and success rates. For one level, validate() calls measure(),
 * which drives a LevelRun and a TapWindowSearch together, and then may play the human models for
 * real. validateAll() spreads the levels over worker processes that share a counter and send
 * reports back as text through pipes, or does them in this process if none can start. Once every
 * report is in, it compares neighbouring levels and prints. The game's live instances belong to
 * the process, so two runs must not overlap in one.
 */
#include "app/LevelValidator.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <iomanip>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

#include "app/LevelRun.h"
#include "app/TapWindowSearch.h"
#include "app/autoplay/HumanModel.h"
#include "core/SceneContract.h"
#include "engine/Object.h"

namespace tapway {
namespace fs = std::filesystem;
namespace n = names;

namespace {

// At 60 frames a second this is three quarters of a second.
constexpr int kNothingInView = 45;  // frames before a death with no block to tap for

std::string describeDeath(const LevelRun& run, bool nothingToTap) {
  if (nothingToTap)
    return "the runner died at " + tileText(run.x(), run.y()) +
           " with nothing ahead to tap for: a tap is needed where none can work";
  return "unfinishable: the runner died at " + tileText(run.x(), run.y());
}

// The window of the frames whose outcome is at least `need`, bot-relative.
TapWindow windowOf(const TapRecord& t, std::uint8_t need) {
  // With from = -3, need = 1 and outcomes 0 1 2 0 1 0, the first good index is 1 and the last is
  // 4: the window runs from -2 to 1, with a hole at 0.
  TapWindow w;
  int first = -1, last = -1;
  for (std::size_t i = 0; i < t.outcome.size(); ++i)
    if (t.outcome[i] >= need) {
      if (first < 0) first = static_cast<int>(i);
      last = static_cast<int>(i);
    }
  if (first < 0) return w;
  w.first = t.from + first;
  w.last = t.from + last;
  // Only frames between the two ends can be holes; failures outside them simply bound the window.
  for (int i = first; i <= last; ++i)
    if (t.outcome[static_cast<std::size_t>(i)] < need) w.holes.push_back(t.from + i);
  return w;
}

// Expects ascending frames: 3, 4, 5, 9 becomes "3 to 5, 9".
std::string framesText(const std::vector<int>& frames) {
  std::string s;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    // Runs of frames as "a to b".
    std::size_t j = i;
    while (j + 1 < frames.size() && frames[j + 1] == frames[j] + 1) ++j;
    if (!s.empty()) s += ", ";
    s += std::to_string(frames[i]);
    if (j > i) s += " to " + std::to_string(frames[j]);
    i = j;
  }
  return s;
}

// --- Reports between worker processes: plain text, one field a line. ---

void putText(std::ostream& o, const std::string& s) { o << s.size() << ' ' << s << '\n'; }
// The length in front lets a text hold spaces and line breaks, which reading with >> would split.
std::string getText(std::istream& in) {
  std::size_t size = 0;
  in >> size;
  // Drops the single space after the length; >> leaves it in the stream, and read() would take it
  // as the first character.
  in.get();
  std::string s(size, '\0');
  in.read(s.data(), static_cast<std::streamsize>(size));
  return s;
}
// The number of holes goes before them so that getWindow knows how many to read: "-2 1 1 0" is a
// window from -2 to 1 with one hole, at 0.
void putWindow(std::ostream& o, const TapWindow& w) {
  o << w.first << ' ' << w.last << ' ' << w.holes.size();
  for (int h : w.holes) o << ' ' << h;
  o << '\n';
}
void getWindow(std::istream& in, TapWindow& w) {
  std::size_t holes = 0;
  in >> w.first >> w.last >> holes;
  w.holes.resize(holes);
  for (int& h : w.holes) in >> h;
}

// Fields have no names in the text, so decode() must read exactly these fields in this order. Add
// or move a field in both functions together.
std::string encode(const LevelReport& r) {
  std::ostringstream o;
  // Seventeen significant digits bring a double back to the same value in the parent process.
  o << std::setprecision(17);
  o << r.level << ' ' << r.finished << ' ' << r.frames << ' ' << r.diamonds << ' ' << r.collected << ' ' << r.tiles
    << ' ' << r.narrowest << ' ' << r.narrowestTap << ' ' << r.narrowestDiamond << ' ' << r.narrowestDiamondTap << ' '
    << r.closest << ' ' << r.closestTap << '\n';
  for (const SkillSuccess& s : r.success) o << s.finish << ' ' << s.allDiamonds << '\n';
  o << r.playedRuns << '\n';
  for (const SkillSuccess& s : r.played) o << s.finish << ' ' << s.allDiamonds << '\n';
  o << r.taps.size() << '\n';
  for (const TapRecord& t : r.taps) {
    o << t.frame << ' ' << t.jump << ' ' << t.x << ' ' << t.y << ' ' << t.measured << ' ' << t.from << ' '
      << t.outcome.size();
    // Printed as a number, because a std::uint8_t would go out as a raw character.
    for (std::uint8_t c : t.outcome) o << ' ' << int(c);
    o << '\n';
    putWindow(o, t.survival);
    putWindow(o, t.diamond);
  }
  o << r.problems.size() << '\n';
  for (const std::string& p : r.problems) putText(o, p);
  return o.str();
}

LevelReport decode(const std::string& text) {
  std::istringstream in(text);
  LevelReport r;
  in >> r.level >> r.finished >> r.frames >> r.diamonds >> r.collected >> r.tiles >> r.narrowest >> r.narrowestTap >>
      r.narrowestDiamond >> r.narrowestDiamondTap >> r.closest >> r.closestTap;
  for (SkillSuccess& s : r.success) in >> s.finish >> s.allDiamonds;
  in >> r.playedRuns;
  for (SkillSuccess& s : r.played) in >> s.finish >> s.allDiamonds;
  std::size_t taps = 0;
  in >> taps;
  r.taps.resize(taps);
  for (TapRecord& t : r.taps) {
    std::size_t size = 0;
    in >> t.frame >> t.jump >> t.x >> t.y >> t.measured >> t.from >> size;
    t.outcome.resize(size);
    // Read through an int for the same reason: >> into a std::uint8_t would take one character,
    // not a number.
    for (std::uint8_t& c : t.outcome) {
      int v = 0;
      in >> v;
      c = static_cast<std::uint8_t>(v);
    }
    getWindow(in, t.survival);
    getWindow(in, t.diamond);
  }
  std::size_t problems = 0;
  in >> problems;
  for (std::size_t i = 0; i < problems; ++i) r.problems.push_back(getText(in));
  // A failed read leaves the stream failed, so one test at the end covers every field. Half-read
  // values are dropped, and only the level number and this problem go on.
  if (!in) {
    LevelReport broken;
    broken.level = r.level;
    broken.problems.push_back("the validator's worker sent a damaged report");
    return broken;
  }
  return r;
}

// A pipe may accept only part of the data, so the loop goes on from where the last write stopped.
// A signal only repeats the call; any other failure returns false, and the worker then stops.
bool writeAll(int fd, const std::string& s) {
  const char* p = s.data();
  std::size_t left = s.size();
  while (left > 0) {
    const ssize_t w = ::write(fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    left -= static_cast<std::size_t>(w);
  }
  return true;
}

}  // namespace

int LevelReport::jumps() const {
  return static_cast<int>(std::count_if(taps.begin(), taps.end(), [](const TapRecord& t) { return t.jump; }));
}

// A report without frames, such as one for a missing level, gives 0 here and in pace() rather than
// a division by its time.
double LevelReport::tapRate() const { return frames > 0 ? static_cast<double>(taps.size()) / seconds() : 0; }

double LevelReport::pace() const { return frames > 0 ? tiles / seconds() : 0; }

LevelValidator::LevelValidator(LevelValidatorOptions options) : o_(std::move(options)) {
  // The levels on disk, counted once: each level's check asks whether it
  // is the last.
  std::error_code ec;
  while (fs::exists(o_.assets / (n::levelDataPath(n::levelString(last_ + 1)) + ".json"), ec)) ++last_;
}

int LevelValidator::lastLevel() const { return last_; }

// Plays no game: each tap draws a timing error from the model and looks its outcome up in the
// measured frames. It therefore needs the outcomes measure() has filled in, and it treats the taps
// as independent of each other.
std::array<SkillSuccess, 3> LevelValidator::modelSuccess(const LevelReport& r, int runs, std::uint64_t seed) {
  std::array<SkillSuccess, 3> out{};
  for (std::size_t s = 0; s < 3; ++s) {
    // Seed, level and skill all enter the number, so the models do not share a sequence: seed 1,
    // level 2, skill 1 gives 1000003 + 15838 + 1 = 1015842.
    HumanModel model(kSkills[s], seed * 1000003u + static_cast<std::uint64_t>(r.level) * 7919u + s);
    int finished = 0, perfect = 0;
    for (int run = 0; run < runs; ++run) {
      bool lives = true, all = true;
      for (const TapRecord& t : r.taps) {
        // Turns an offset from the bot's tap into an index: with from = -5, a draw of 2 is index
        // 7. A draw of -6 gives -1, and whatever lies outside the tried frames counts as a death.
        // A tap that was not measured counts as perfect, so it does not lower the rate.
        const int at = model.drawFrames() - t.from;
        const std::uint8_t code = !t.measured ? 2
                                  : at >= 0 && at < static_cast<int>(t.outcome.size())
                                      ? t.outcome[static_cast<std::size_t>(at)]
                                      : 0;
        lives = lives && code >= 1;
        all = all && code >= 2;
      }
      finished += lives;
      perfect += lives && all;
    }
    out[s] = {runs > 0 ? 100.0 * finished / runs : 0, runs > 0 ? 100.0 * perfect / runs : 0};
  }
  return out;
}

// The slow counterpart of modelSuccess(): each run plays the level in a new engine with the model
// tapping live. The game's seed stays the same from run to run, and only the model's changes.
SkillSuccess LevelValidator::playModel(int level, const HumanSkill& skill, int runs, std::uint64_t seed) const {
  int finished = 0, perfect = 0;
  for (int i = 0; i < runs; ++i) {
    LevelRun run(o_.assets, o_.seed, level, level == lastLevel());
    HumanModel model(skill, seed * 1000003u + static_cast<std::uint64_t>(i));
    run.frame(false);
    while (run.state() == LevelRun::State::Running) run.frame(model.shouldTap(run.engine()));
    // Dead, lost, stopped and timed-out runs all count as not finished, and diamonds matter only
    // in a finished one.
    const bool done = run.state() == LevelRun::State::Done;
    finished += done;
    perfect += done && run.collected() == run.diamonds();
  }
  return {runs > 0 ? 100.0 * finished / runs : 0, runs > 0 ? 100.0 * perfect / runs : 0};
}

LevelReport LevelValidator::validate(int level) const {
  LevelReport r = measure(level);
  // Once the bot's run is over: the game's live instances are those of the
  // one engine playing in the process.
  if (o_.modelPlays > 0 && r.finished) {
    r.playedRuns = o_.modelPlays;
    // Multiplying by 3 keeps the skills' seeds apart: seed 4 gives 12, 13 and 14, and seed 5
    // starts at 15.
    for (std::size_t k = 0; k < 3; ++k) r.played[k] = playModel(level, kSkills[k], o_.modelPlays, o_.seed * 3 + k);
  }
  return r;
}

LevelReport LevelValidator::measure(int level) const {
  LevelReport r;
  r.level = level;
  const int last = lastLevel();
  if (level < 1 || level > last) {
    r.problems.push_back("no level data for " + n::levelString(level));
    return r;
  }
  const bool isLast = level == last;
  // On the heap: the window search may put the run's memory back as it
  // was, and nothing of the run may live on the stack for that.
  const auto owned = std::make_unique<LevelRun>(o_.assets, o_.seed, level, isLast);
  LevelRun& run = *owned;
  // The level's content is read by the check at the end of a frame, so hasFinish() can be asked
  // only after this one.
  run.frame(false);
  if (!run.hasFinish()) {
    // Nothing else is worth reading then: the runner runs past where the
    // finish should be and into whatever follows.
    r.problems.push_back("the finish is missing: " + n::levelString(level) + " has no \"" +
                         std::string(n::kObjFinish) + "\" on its path");
    return r;
  }
  TapWindowSearch search(o_.jobs);
  std::vector<eng::Object*> tappedBlocks;
  int lastInView = -1;  // the last frame an arrow or jump block was in view
  while (run.state() == LevelRun::State::Running) {
    // Both the block and the bot's choice are read before the frame is stepped, and the search
    // sees the run in that same state. Moving run.frame() up would tie the tap to a block from a
    // different moment.
    eng::Object* block = run.aheadBlock();
    if (block) lastInView = run.frames();
    const bool tap = run.bot().shouldTap(run.engine());
    search.beforeFrame(run, tap);
    if (tap) {
      TapRecord t;
      // Frames already played when the tap is made; the tap itself falls in the next step.
      t.frame = run.frames();
      if (block) {
        t.jump = run.isJump(*block);
        t.x = block->position().x;
        t.y = block->position().y;
      }
      r.taps.push_back(t);
      // Pushed even when null, so that tappedBlocks[i] goes with r.taps[i]. The pointers serve
      // only as identities later on.
      tappedBlocks.push_back(block);
    }
    run.frame(tap);
  }
  const std::vector<TapWindowSearch::Block> blocks = search.finish(run);
  // Taps are matched to the search's results by block. One without a match keeps measured false
  // and is reported below as having no window.
  for (std::size_t i = 0; i < r.taps.size(); ++i) {
    TapRecord& t = r.taps[i];
    for (const TapWindowSearch::Block& b : blocks) {
      if (b.block != tappedBlocks[i]) continue;
      // Every diamond: each one the bot's own tap holds at the same point of
      // the path (the next block in view). Another diamond taken instead,
      // further on, does not make up for one left behind.
      const std::size_t bot = static_cast<std::size_t>(t.frame - b.firstFrame);
      // If the block was tried from frame 100 and the bot tapped on 112, its outcome is entry 12
      // and from becomes -12. A bot frame outside the tried range gives the empty set, which every
      // outcome holds, so each surviving tap then counts as perfect.
      const DiamondSet most = bot < b.outcomes.size() ? b.outcomes[bot].held : DiamondSet{};
      t.measured = true;
      t.from = b.firstFrame - t.frame;
      for (const TapWindowSearch::Outcome& o : b.outcomes)
        t.outcome.push_back(!o.tried || !o.survived ? 0 : o.held.holds(most) ? 2 : 1);
      t.survival = windowOf(t, 1);
      t.diamond = windowOf(t, 2);
      break;
    }
  }

  r.frames = run.frames();
  r.diamonds = run.diamonds();
  r.collected = run.collected();
  r.tiles = run.distance();
  // Replaces the list, which is still empty here because the earlier problems return at once. The
  // problems pushed from here on are added after the run's own.
  r.problems = std::move(run.problems());
  switch (run.state()) {
    case LevelRun::State::Done: r.finished = true; break;
    // If a block was last in view on frame 440 and the death came on 500, 60 frames have passed,
    // more than 45, so there was nothing to tap for. With a block seen on 470 the level is called
    // unfinishable.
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
      // LevelRun gives up on frame 11 when no runner appears, while the real limit is 18000
      // frames, so the frame count alone tells the two apart.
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
    // A tap without a window skips the window tests and leaves the narrowest values alone; its gap
    // to the next tap is still checked.
    if (!t.measured || t.survival.width() == 0) {
      r.problems.push_back(name + ": no window found");
    } else {
      if (t.survival.width() < kMinSurvival)
        r.problems.push_back(name + ": survival window " + std::to_string(t.survival.width()) + " frames, under " +
                             std::to_string(kMinSurvival) + " display frames");
      if (t.diamond.width() < kMinDiamond)
        r.problems.push_back(name + ": diamond window " + std::to_string(t.diamond.width()) + " frames, under " +
                             std::to_string(kMinDiamond) + " display frames");
      // A tap that still lives on the last frame tried means the window may go on past it, so its
      // width is only a lower bound.
      if (!t.outcome.empty() && t.outcome.back() >= 1)
        r.problems.push_back(name + ": the tap still works on the last frame tried, " + std::to_string(t.survival.last) +
                             " from the bot's tap: the window's end was not found");
      // Diamond holes are reported only when survival has none, since a frame that kills is a hole
      // in both windows and would be named twice.
      if (!t.survival.holes.empty())
        r.problems.push_back(name + ": the survival window has a hole: a tap on frame " +
                             framesText(t.survival.holes) + " (from the bot's tap) kills, inside the window " +
                             std::to_string(t.survival.first) + " to " + std::to_string(t.survival.last));
      else if (!t.diamond.holes.empty())
        r.problems.push_back(name + ": the diamond window has a hole: a tap on frame " +
                             framesText(t.diamond.holes) + " (from the bot's tap) loses a diamond, inside the window " +
                             std::to_string(t.diamond.first) + " to " + std::to_string(t.diamond.last));
      // A negative value means none found yet. The strict comparison keeps the first of several
      // equal taps.
      if (r.narrowest < 0 || t.survival.width() < r.narrowest) {
        r.narrowest = t.survival.width();
        r.narrowestTap = static_cast<int>(i);
      }
      if (r.narrowestDiamond < 0 || t.diamond.width() < r.narrowestDiamond) {
        r.narrowestDiamond = t.diamond.width();
        r.narrowestDiamondTap = static_cast<int>(i);
      }
    }
    // The last tap has no successor. closestTap is the first tap of the pair, which reportLine
    // prints together with the one after it.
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
  // Comes last, since it reads the outcomes and the measured flags set above.
  r.success = modelSuccess(r, o_.modelRuns, o_.seed);
  return r;
}

void LevelValidator::checkNarrowing(std::vector<LevelReport>& reports) {
  for (std::size_t i = 1; i < reports.size(); ++i) {
    LevelReport& r = reports[i];
    if (r.narrowest < 0) continue;
    int before = -1;
    // Looks back over at most kSteadyLevels reports for the smallest window among them. The test
    // on i keeps the unsigned subtraction from wrapping near the start, and reports without a
    // window are passed over. After windows of 14, 12 and 13 frames, the comparison is with 12.
    for (std::size_t j = i >= kSteadyLevels ? i - kSteadyLevels : 0; j < i; ++j)
      if (reports[j].narrowest >= 0 && reports[j].level + kSteadyLevels >= r.level &&
          (before < 0 || reports[j].narrowest < before))
        before = reports[j].narrowest;
    if (before >= 0 && r.narrowest < before - kMaxNarrowing)
      r.problems.push_back("narrowest survival window " + std::to_string(r.narrowest) + " frames, more than " +
                           std::to_string(kMaxNarrowing) + " below the " + std::to_string(before) +
                           " of the levels before it");
  }
}

bool LevelValidator::validateSideBySide(int workers, int count, std::vector<LevelReport>& reports) const {
  // Levels side by side: each worker takes the next level not yet taken
  // (a counter shared between the processes) and sends its reports back.
  auto* next = static_cast<std::atomic<int>*>(
      ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
  if (next == MAP_FAILED) return false;
  // Constructed in the shared mapping before the first fork, so all workers count on the same
  // object.
  new (next) std::atomic<int>(0);
  std::vector<std::pair<pid_t, int>> children;  // pid, read end
  for (int w = 0; w < workers; ++w) {
    int fds[2];
    if (::pipe(fds) != 0) break;
    // A spawnWorker given in the options has to answer as fork() does: 0 in the child, the child's
    // id in the parent, negative on failure.
    const pid_t pid = o_.spawnWorker ? o_.spawnWorker() : ::fork();
    if (pid == 0) {
      ::close(fds[0]);
      // The child inherits the read ends of the workers started before it and has no use for them.
      for (auto& [p, fd] : children) ::close(fd);
      TapWindowSearch::prepareWorker();
      // The last levels first: they are the longest (a level of 145 takes
      // twice the time of one of the first ten), and a long one taken last
      // would keep one worker busy after the others are done.
      for (int taken; (taken = next->fetch_add(1)) < count;) {
        // fetch_add hands out each number once. With 145 levels, the first number taken is 0 and
        // stands for index 144, the last level.
        const int i = count - 1 - taken;
        const std::string text = encode(validate(o_.first + i));
        // Each report travels as its index and byte count on one line, then the text itself. The
        // count marks the end, because the text has line breaks of its own.
        const std::string frame = std::to_string(i) + " " + std::to_string(text.size()) + "\n" + text;
        if (!writeAll(fds[1], frame)) break;
      }
      ::_exit(0);
    }
    ::close(fds[1]);
    if (pid < 0) {
      ::close(fds[0]);
      break;
    }
    // The parent's copy of the write end is closed by now, so later workers do not inherit it and
    // the stream ends when this worker exits.
    children.push_back({pid, fds[0]});
  }
  // False tells validateAll() to do the levels itself. If at least one worker started, those that
  // did share all the levels.
  if (children.empty()) {
    ::munmap(next, sizeof(std::atomic<int>));
    return false;
  }
  // Read every worker's stream to its end, side by side.
  std::vector<std::string> streams(children.size());
  std::vector<bool> open(children.size(), true);
  // The streams are drained together because a pipe holds only a limited amount: a worker whose
  // pipe is full waits in write() until it is read.
  for (std::size_t left = children.size(); left > 0;) {
    std::vector<pollfd> fds;
    std::vector<std::size_t> which;
    for (std::size_t c = 0; c < children.size(); ++c)
      if (open[c]) {
        fds.push_back({children[c].second, POLLIN, 0});
        which.push_back(c);
      }
    // After a signal the revents are still 0, so nothing is read and the loop polls again. Any
    // other error ends the reading, and levels not received are reported below.
    if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
    for (std::size_t k = 0; k < fds.size(); ++k) {
      // POLLHUP is included because a finished worker may show only that; the read then returns 0
      // and closes the stream.
      if (!(fds[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buf[65536];
      const ssize_t got = ::read(fds[k].fd, buf, sizeof buf);
      if (got > 0) {
        streams[which[k]].append(buf, static_cast<std::size_t>(got));
      } else if (got == 0 || errno != EINTR) {
        open[which[k]] = false;
        --left;
      }
    }
  }
  for (auto& [pid, fd] : children) {
    ::close(fd);
    // Collects each child's exit so that none is left as a zombie; a signal only repeats the wait.
    while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  std::vector<bool> have(static_cast<std::size_t>(count), false);
  for (const std::string& s : streams) {
    std::size_t at = 0;
    while (at < s.size()) {
      const std::size_t eol = s.find('\n', at);
      if (eol == std::string::npos) break;
      std::istringstream head(s.substr(at, eol - at));
      int i = -1;
      std::size_t size = 0;
      head >> i >> size;
      // A header out of range or a report cut short ends this worker's stream. The complete
      // reports before it are kept.
      if (i < 0 || i >= count || eol + 1 + size > s.size()) break;
      reports[static_cast<std::size_t>(i)] = decode(s.substr(eol + 1, size));
      have[static_cast<std::size_t>(i)] = true;
      at = eol + 1 + size;
    }
  }
  // Levels taken by a worker that stopped early are marked as failed here and not played again.
  for (int i = 0; i < count; ++i)
    if (!have[static_cast<std::size_t>(i)]) {
      reports[static_cast<std::size_t>(i)].level = o_.first + i;
      reports[static_cast<std::size_t>(i)].problems.push_back("the validator's worker for it ended early");
    }
  ::munmap(next, sizeof(std::atomic<int>));
  return true;
}

std::vector<LevelReport> LevelValidator::validateAll(std::ostream& out) const {
  const auto started = std::chrono::steady_clock::now();
  const int last = o_.last > 0 ? o_.last : lastLevel();
  // From level 10 to 12 this is 3; a first level past the last gives 0 and an empty run.
  const int count = std::max(0, last - o_.first + 1);
  std::vector<LevelReport> reports(static_cast<std::size_t>(count));
  // The inner max keeps the upper bound at 1 or more, since std::clamp needs its bounds in order
  // even with no levels.
  const int workers = std::clamp(o_.workers, 1, std::max(1, count));
  // Buffered output is written out before any fork, or each child would carry its own copy of it.
  std::fflush(nullptr);
  out.flush();
  if (workers <= 1 || !validateSideBySide(workers, count, reports)) {
    // One level at a time, here: no worker could start (or one was asked for).
    for (int i = 0; i < count; ++i) reports[static_cast<std::size_t>(i)] = validate(o_.first + i);
  }
  // Needs every report in level order. Both ways of running store by index, whatever order the
  // levels finished in.
  checkNarrowing(reports);
  int failed = 0;
  const LevelReport* narrow = nullptr;
  const LevelReport* narrowDiamond = nullptr;
  const LevelReport* close = nullptr;
  for (const LevelReport& r : reports) {
    out << reportLine(r) << "\n";
    if (o_.listTaps)
      for (std::size_t i = 0; i < r.taps.size(); ++i) {
        const TapRecord& t = r.taps[i];
        out << "  tap " << i + 1 << (t.jump ? " jump " : " turn ") << "at frame " << t.frame << ", block "
            << tileText(t.x, t.y) << ", survival " << t.survival.width() << " frames (" << t.survival.first << " to "
            << t.survival.last << "), diamond " << t.diamond.width() << " frames (" << t.diamond.first << " to "
            << t.diamond.last << "); by frame from " << t.from << ":";
        // 0 kills, 1 lives, 2 lives with every diamond.
        for (std::uint8_t c : t.outcome) out << ' ' << int(c);
        out << "\n";
      }
    for (const std::string& p : r.problems) out << "  " << n::levelString(r.level) << ": " << p << "\n";
    failed += !r.ok();
    // On equal widths the earlier level is kept. The pointers stay valid because reports no longer
    // changes size.
    if (r.narrowest >= 0 && (!narrow || r.narrowest < narrow->narrowest)) narrow = &r;
    if (r.narrowestDiamond >= 0 && (!narrowDiamond || r.narrowestDiamond < narrowDiamond->narrowestDiamond))
      narrowDiamond = &r;
    if (r.closest >= 0 && (!close || r.closest < close->closest)) close = &r;
  }
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  out << reports.size() << " levels: " << reports.size() - static_cast<std::size_t>(failed) << " ok, " << failed
      << " failed";
  if (narrow)
    out << "; narrowest survival window " << narrow->narrowest << " frames (" << n::levelString(narrow->level) << ")";
  if (narrowDiamond)
    out << "; narrowest diamond window " << narrowDiamond->narrowestDiamond << " frames ("
        << n::levelString(narrowDiamond->level) << ")";
  if (close) out << "; closest taps " << close->closest << " frames (" << n::levelString(close->level) << ")";
  out << "; " << std::fixed << std::setprecision(1) << seconds << " s\n";
  out.flush();
  return reports;
}

std::string reportLine(const LevelReport& r) {
  std::ostringstream s;
  s << n::levelString(r.level) << ": " << (r.ok() ? "ok" : "FAILED") << ", " << std::fixed << std::setprecision(2)
    << r.seconds() << " s, " << r.taps.size() << " taps (" << r.tapRate() << "/s), " << r.jumps() << " jumps, "
    << r.collected << "/" << r.diamonds << " diamonds, pace " << r.pace() << " tiles/s, survival ";
  // A negative value means nothing was measured and prints as "-". Taps are stored from 0 and
  // shown from 1.
  if (r.narrowest >= 0)
    s << r.narrowest << " frames (tap " << r.narrowestTap + 1 << ")";
  else
    s << "-";
  s << ", diamond ";
  if (r.narrowestDiamond >= 0)
    s << r.narrowestDiamond << " frames (tap " << r.narrowestDiamondTap + 1 << ")";
  else
    s << "-";
  s << ", closest ";
  if (r.closest >= 0)
    s << r.closest << " frames (taps " << r.closestTap + 1 << "-" << r.closestTap + 2 << ")";
  else
    s << "-";
  // The percentages that follow use one decimal, where the figures before them use two.
  s << ", model" << std::setprecision(1);
  for (std::size_t k = 0; k < 3; ++k)
    s << (k ? ", " : " ") << kSkills[k].name << " " << r.success[k].finish << "/" << r.success[k].allDiamonds << " %";
  if (r.playedRuns > 0) {
    s << ", played (" << r.playedRuns << " runs)";
    for (std::size_t k = 0; k < 3; ++k)
      s << (k ? ", " : " ") << kSkills[k].name << " " << r.played[k].finish << "/" << r.played[k].allDiamonds << " %";
  }
  return s.str();
}

}  // namespace tapway
