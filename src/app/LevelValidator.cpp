#include "app/LevelValidator.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <iomanip>
#include <memory>
#include <set>
#include <sstream>
#include <utility>

#include "autoplay/Autoplayer.h"
#include "camera/ChangeColorCamera.h"
#include "camera/RotationCamera.h"
#include "core/GameTypes.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Store.h"
#include "flow/DevLevelBootstrap.h"
#include "levels/LevelString.h"
#include "player/PlayerController.h"

namespace tapway {
namespace fs = std::filesystem;
namespace n = names;

namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr int kLimitFrames = 300 * 60;  // no level lasts five minutes
// A tap is shown to work once the bot's next tap is this many frames behind
// the runner (or the level is finished) and the runner is still running.
constexpr int kSettleFrames = 20;
constexpr int kStoppedFrames = 30;  // a runner this long without speed has stopped
constexpr int kLateSearch = 120;    // how far past the bot's frame a tap is tried
constexpr int kNothingInView = 45;  // frames before a death with no block to tap for

std::string where(float x, float y) {
  std::ostringstream s;
  s << "(" << std::lround(x) << ", " << std::lround(y) << ")";
  return s.str();
}

struct Cell {
  long x, y;
  bool operator<(const Cell& o) const { return x != o.x ? x < o.x : y < o.y; }
};

// One level played in one engine. The same object goes on in forked copies,
// each with other taps.
class LevelRun {
 public:
  enum class State { Running, Done, Dead, Lost, Stopped, Timeout };

  LevelRun(const LevelValidatorOptions& o, int level, bool last) : level_(level), last_(last) {
    engine_ = std::make_unique<eng::Engine>(
        eng::EngineOptions{.assets = o.assets, .dataDir = {}, .seed = o.seed, .audioDevice = false});
    registerGameTypes(engine_->types());
    if (!engine_->types().find("DevLevelBootstrap")) engine_->types().add<DevLevelBootstrap>("DevLevelBootstrap");
    engine_->store().setInt(keys::ValuePlayLevel, level - 1);
    engine_->loadSceneNow(std::string(n::kSceneGame));
    numberLayer_ = engine_->layers().find(n::kLayerNumber);
    jumpLayer_ = engine_->layers().find(n::kLayerJump);
  }

  eng::Engine& engine() { return *engine_; }
  Autoplayer& bot() { return bot_; }
  int frames() const { return frames_; }
  State state() const { return state_; }
  bool finishedLevel() const { return finishedFrame_ >= 0; }
  float x() const { return x_; }
  float y() const { return y_; }
  std::vector<std::string>& problems() { return problems_; }
  int diamonds() const { return diamonds_; }
  int collected() const { return collected_; }

  // The arrow or jump block in the runner's ahead cast, if any.
  eng::Object* aheadBlock() const {
    PlayerController* p = PlayerController::_instance.get();
    if (!p || !p->MoveMent) return nullptr;
    eng::Object* block = p->MoveMent->object();
    if (!block || (block->layer() != numberLayer_ && block->layer() != jumpLayer_)) return nullptr;
    return block;
  }
  bool isJump(const eng::Object& block) const { return block.layer() == jumpLayer_; }

  void frame(bool tap) {
    if (tap) engine_->input().tap();
    engine_->frame(kFrame);
    ++frames_;
    check();
  }

 private:
  void addCells(const eng::Object& root) {
    const eng::Object* path = root.findChild("Path");
    if (!path) return;
    for (const eng::Object* o : path->children()) {
      const eng::Vec3 p = o->position();
      cells_.insert({std::lround(p.x), std::lround(p.y)});
    }
  }

  bool inBounds(float x, float y) const {
    const long cx = std::lround(x), cy = std::lround(y);
    for (long dx = -1; dx <= 1; ++dx)
      for (long dy = -1; dy <= 1; ++dy)
        if (cells_.count({cx + dx, cy + dy})) return true;
    return false;
  }

  void problemOnce(bool& said, const std::string& text) {
    if (said) return;
    said = true;
    problems_.push_back(text);
  }

  void check() {
    eng::Scene& scene = engine_->scene();
    eng::Store& store = engine_->store();
    const std::string self = n::levelString(level_);
    const std::string next = n::levelString(level_ + 1);
    if (!ownCells_) {
      if (eng::Object* root = scene.find(self)) {
        addCells(*root);
        ownCells_ = true;
        if (eng::Object* d = root->findChild(n::kChildDiamond)) diamonds_ = static_cast<int>(d->childCount());
        diamondRoot_ = root->findChild(n::kChildDiamond);
      }
    }
    eng::Object* nextRoot = scene.find(next);
    if (nextRoot && !nextCells_) {
      addCells(*nextRoot);
      nextCells_ = true;
      if (last_) problemOnce(saidExtra_, "builds " + next + ", past the last level");
    }
    int selves = 0;
    for (eng::Object* root : scene.roots()) {
      if (root->tag() != n::kTagLevel || root->name() == next) continue;
      // The level itself once; a level string may not build it again.
      if (root->name() == self && ++selves == 1) continue;
      problemOnce(saidExtra_, "builds " + root->name() + " instead of " + next);
    }
    if (diamondRoot_ && finishedFrame_ < 0) {
      collected_ = 0;
      for (const eng::Object* d : diamondRoot_->children()) collected_ += !d->activeSelf();
    }

    // The finish moves the stored level on.
    if (finishedFrame_ < 0 && store.getInt(keys::ValuePlayLevel) == level_) {
      finishedFrame_ = frames_;
      if (!last_ && !nextRoot) problems_.push_back("no level string built " + next + " before the finish");
    }

    if (auto* colour = ChangeColorCamera::_instance.get(); colour && finishedFrame_ < 0) {
      if (colour->GiamToc && colour->mauTimSpeed)
        problemOnce(saidRush_, "the purple rush runs under the finish's slow-down (a Pink marker before a Violet one)" +
                                   std::string(" at ") + where(x_, y_));
    }
    if (auto* rig = RotationCamera::_instance.get()) {
      if (rig->rayShoot && rig->rayShootNguoc)
        problemOnce(saidTurns_, "both view turns are armed at " + where(x_, y_) +
                                    " (a reverse marker while the forward turn is still armed)");
    }

    PlayerController* p = PlayerController::_instance.get();
    if (!p) {
      if (!spawned_) {
        if (frames_ > 10) state_ = State::Timeout;
        return;
      }
      // Gone: the stop marker of the last level, or a hazard.
      eng::Object* stop = scene.findWithTag(n::kTagStop);
      const bool atStop = stop && std::hypot(stop->position().x - x_, stop->position().y - y_) < 1.0f;
      state_ = last_ && finishedLevel() && atStop ? State::Done : State::Dead;
      return;
    }
    spawned_ = true;
    const eng::Vec3 pos = p->object().position();
    x_ = pos.x;
    y_ = pos.y;
    if (!last_ && store.getInt(keys::ValueMaxLevel) >= level_ + 1) {
      state_ = State::Done;
      return;
    }
    if (ownCells_ && !inBounds(x_, y_)) {
      state_ = State::Lost;
      return;
    }
    const eng::Vec2 v = p->_rb ? p->_rb->velocity() : eng::Vec2{};
    if (std::hypot(v.x, v.y) < 0.05f) {
      if (moved_ && ++still_ >= kStoppedFrames) state_ = State::Stopped;
    } else {
      moved_ = true;
      still_ = 0;
    }
    if (frames_ >= kLimitFrames) state_ = State::Timeout;
  }

  std::unique_ptr<eng::Engine> engine_;
  Autoplayer bot_;
  int level_;
  bool last_;
  int numberLayer_ = -1, jumpLayer_ = -1;
  int frames_ = 0;
  State state_ = State::Running;
  int finishedFrame_ = -1;
  bool spawned_ = false, moved_ = false;
  int still_ = 0;
  float x_ = 0, y_ = 0;
  std::set<Cell> cells_;
  bool ownCells_ = false, nextCells_ = false;
  eng::Object* diamondRoot_ = nullptr;
  int diamonds_ = 0, collected_ = 0;
  bool saidExtra_ = false, saidRush_ = false, saidTurns_ = false;
  std::vector<std::string> problems_;
};

// --- Pipes between the run and its forked copies. ---

bool writeAll(int fd, const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t w = ::write(fd, p, size);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    p += w;
    size -= static_cast<std::size_t>(w);
  }
  return true;
}

bool readAll(int fd, void* data, std::size_t size, int timeoutMs = -1) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    if (timeoutMs >= 0) {
      pollfd pfd{fd, POLLIN, 0};
      const int r = ::poll(&pfd, 1, timeoutMs);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return false;
    }
    const ssize_t got = ::read(fd, p, size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    p += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

int waitChild(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// In a forked copy standing at the frame block `block` came into view: does
// a tap `offset` frames later (and the bot's taps after it) keep the runner
// going?
bool tapWorks(LevelRun& run, eng::Object* block, int offset) {
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return false;
  if (pid > 0) return waitChild(pid) == 0;
  int nextTap = -1;
  for (int i = 0;; ++i) {
    bool tap = false;
    if (i == offset) {
      tap = true;
      run.bot().remember(block);
    } else if (i > offset && run.bot().shouldTap(run.engine())) {
      tap = true;
      if (nextTap < 0) nextTap = i;
    }
    run.frame(tap);
    switch (run.state()) {
      case LevelRun::State::Running:
        break;
      case LevelRun::State::Done:
        ::_exit(0);
      default:
        ::_exit(1);
    }
    if (i > offset && (run.finishedLevel() || (nextTap >= 0 && i - nextTap >= kSettleFrames))) ::_exit(0);
    if (i > offset + kLimitFrames / 4) ::_exit(0);
  }
}

struct WindowResult {
  int first = -1, last = -1;  // offsets from the frame the block came into view
};

// The window search, in a forked copy standing where the block came into
// view: the bot's own tap (offset `bot`) works; search down to the first
// and up to the last offset that still work.
WindowResult searchWindow(LevelRun& run, eng::Object* block, int bot) {
  WindowResult w;
  int good = bot, bad = -1;
  if (tapWorks(run, block, 0)) {
    good = 0;
  } else {
    bad = 0;
    while (good - bad > 1) {
      const int mid = (good + bad) / 2;
      (tapWorks(run, block, mid) ? good : bad) = mid;
    }
  }
  w.first = good;
  good = bot;
  bad = -1;
  for (int step = 1;; step *= 2) {
    const int t = bot + step;
    if (step > kLateSearch || !tapWorks(run, block, t)) {
      bad = t;
      break;
    }
    good = t;
  }
  while (bad - good > 1) {
    const int mid = (good + bad) / 2;
    (tapWorks(run, block, mid) ? good : bad) = mid;
  }
  w.last = good;
  return w;
}

// A window search running in a forked copy of the run.
struct Probe {
  pid_t pid = -1;
  int toProbe = -1;    // the bot's offset, once it tapped
  int fromProbe = -1;  // the window
  int firstFrame = 0;  // the frame the block came into view
  eng::Object* block = nullptr;
  bool offsetSent = false;
  bool collected = false;
  WindowResult result;
};

class ProbePool {
 public:
  explicit ProbePool(int jobs) : jobs_(std::max(1, jobs)) {}
  ~ProbePool() { finish(); }

  void start(LevelRun& run, eng::Object* block) {
    giveUpUnsent();
    while (running() >= jobs_) collectOldest();
    int down[2], up[2];
    if (::pipe(down) != 0) return;
    if (::pipe(up) != 0) {
      ::close(down[0]);
      ::close(down[1]);
      return;
    }
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0) {
      for (int fd : {down[0], down[1], up[0], up[1]}) ::close(fd);
      return;
    }
    if (pid == 0) {
      ::close(down[1]);
      ::close(up[0]);
      int bot = -1;
      WindowResult w;
      // The run that forked this copy sends the bot's offset once it tapped.
      if (readAll(down[0], &bot, sizeof bot, 600000) && bot >= 0) w = searchWindow(run, block, bot);
      writeAll(up[1], &w, sizeof w);
      ::_exit(0);
    }
    ::close(down[0]);
    ::close(up[1]);
    Probe p;
    p.pid = pid;
    p.toProbe = down[1];
    p.fromProbe = up[0];
    p.firstFrame = run.frames();
    p.block = block;
    probes_.push_back(p);
  }

  // The bot tapped `block` on frame `frame`.
  void tapped(eng::Object* block, int frame) {
    for (Probe& p : probes_)
      if (p.block == block && !p.offsetSent) send(p, frame - p.firstFrame);
  }

  // Waits for every search; results in the order the blocks came into view.
  std::vector<Probe> finish() {
    giveUpUnsent();
    for (Probe& p : probes_) collect(p);
    std::vector<Probe> out(probes_.begin(), probes_.end());
    probes_.clear();
    return out;
  }

 private:
  void send(Probe& p, int offset) {
    writeAll(p.toProbe, &offset, sizeof offset);
    ::close(p.toProbe);
    p.offsetSent = true;
  }
  void giveUpUnsent() {
    for (Probe& p : probes_)
      if (!p.offsetSent) send(p, -1);
  }
  int running() const {
    int n = 0;
    for (const Probe& p : probes_) n += !p.collected;
    return n;
  }
  void collectOldest() {
    for (Probe& p : probes_)
      if (!p.collected) {
        collect(p);
        return;
      }
  }
  void collect(Probe& p) {
    if (p.collected) return;
    if (!readAll(p.fromProbe, &p.result, sizeof p.result)) p.result = {};
    ::close(p.fromProbe);
    waitChild(p.pid);
    p.collected = true;
  }

  int jobs_;
  std::deque<Probe> probes_;
};

std::string describeDeath(const LevelRun& run, bool nothingToTap) {
  if (nothingToTap)
    return "the runner died at " + where(run.x(), run.y()) + " with nothing ahead to tap for: a tap is needed where none can work";
  return "unfinishable: the runner died at " + where(run.x(), run.y());
}

}  // namespace

int LevelReport::jumps() const {
  return static_cast<int>(std::count_if(taps.begin(), taps.end(), [](const TapRecord& t) { return t.jump; }));
}

LevelValidator::LevelValidator(LevelValidatorOptions options) : o_(std::move(options)) {}

int LevelValidator::lastLevel() const {
  int n = 0;
  std::error_code ec;
  while (fs::exists(o_.assets / (n::levelDataPath(n::levelString(n + 1)) + ".json"), ec)) ++n;
  return n;
}

LevelReport LevelValidator::validate(int level) const {
  LevelReport r;
  r.level = level;
  const int last = lastLevel();
  if (level < 1 || level > last) {
    r.problems.push_back("no level data for " + n::levelString(level));
    return r;
  }
  const bool isLast = level == last;
  LevelRun run(o_, level, isLast);
  ProbePool pool(o_.jobs);
  std::set<eng::Object*> seen;
  std::vector<eng::Object*> tappedBlocks;
  int lastInView = -1;  // the last frame an arrow or jump block was in view
  while (run.state() == LevelRun::State::Running) {
    if (eng::Object* block = run.aheadBlock()) {
      lastInView = run.frames();
      if (!seen.count(block)) {
        seen.insert(block);
        if (o_.windows) pool.start(run, block);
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
  const std::vector<Probe> probes = pool.finish();
  for (std::size_t i = 0; i < r.taps.size(); ++i)
    for (const Probe& p : probes)
      if (p.block == tappedBlocks[i] && p.result.first >= 0) {
        r.taps[i].window = p.result.last - p.result.first + 1;
        r.taps[i].early = p.firstFrame + p.result.first - r.taps[i].frame;
        r.taps[i].late = p.firstFrame + p.result.last - r.taps[i].frame;
        break;
      }

  r.frames = run.frames();
  r.diamonds = run.diamonds();
  r.collected = run.collected();
  r.problems = std::move(run.problems());
  switch (run.state()) {
    case LevelRun::State::Done:
      r.finished = true;
      break;
    case LevelRun::State::Dead:
      // Nothing to tap for in the last moments: no tap could have saved it.
      r.problems.push_back(describeDeath(run, lastInView < 0 || run.frames() - lastInView > kNothingInView));
      break;
    case LevelRun::State::Lost:
      r.problems.push_back("the runner left the level at " + where(run.x(), run.y()));
      break;
    case LevelRun::State::Stopped:
      r.problems.push_back("the runner stopped at " + where(run.x(), run.y()));
      break;
    case LevelRun::State::Timeout:
    case LevelRun::State::Running:
      r.problems.push_back(run.frames() <= 11 ? std::string("no runner was spawned")
                                              : "the level did not end within " + std::to_string(kLimitFrames / 60) + " s");
      break;
  }
  if (r.finished && r.collected < r.diamonds)
    r.problems.push_back("collected " + std::to_string(r.collected) + " of " + std::to_string(r.diamonds) +
                         " diamonds in one run");

  for (std::size_t i = 0; i < r.taps.size(); ++i) {
    const TapRecord& t = r.taps[i];
    const std::string name = "tap " + std::to_string(i + 1) + " at " + where(t.x, t.y);
    if (o_.windows) {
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
            << where(t.x, t.y) << ", window " << t.window << " frames (" << t.early << " to +" << t.late << ")\n";
      }
    for (const std::string& p : r.problems) out << "  " << n::levelString(r.level) << ": " << p << "\n";
    failed += !r.ok();
    if (r.narrowest >= 0 && (!narrow || r.narrowest < narrow->narrowest)) narrow = &r;
    if (r.closest >= 0 && (!close || r.closest < close->closest)) close = &r;
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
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
