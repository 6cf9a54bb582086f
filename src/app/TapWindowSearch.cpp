#include "app/TapWindowSearch.h"

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "app/LevelRun.h"

namespace tapway {

namespace {

// A tap is shown to work once the bot's next tap is this many frames behind
// the runner (or the level is finished) and the runner is still running.
constexpr int kSettleFrames = 20;
constexpr int kLateSearch = 120;  // how far past the bot's frame a tap is tried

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
      case LevelRun::State::Running: break;
      case LevelRun::State::Done: ::_exit(0);
      default: ::_exit(1);
    }
    if (i > offset && (run.finishedLevel() || (nextTap >= 0 && i - nextTap >= kSettleFrames))) ::_exit(0);
    if (i > offset + LevelRun::kLimitFrames / 4) ::_exit(0);
  }
}

// The window search, in a forked copy standing where the block came into
// view: the bot's own tap (offset `bot`) works; search down to the first
// and up to the last offset that still work.
TapWindowSearch::Window searchWindow(LevelRun& run, eng::Object* block, int bot) {
  TapWindowSearch::Window w;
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

}  // namespace

TapWindowSearch::TapWindowSearch(int jobs) : jobs_(std::max(1, jobs)) {}

TapWindowSearch::~TapWindowSearch() { finish(); }

void TapWindowSearch::start(LevelRun& run, eng::Object* block) {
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
    Window w;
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
  p.result.firstFrame = run.frames();
  p.result.block = block;
  probes_.push_back(p);
}

void TapWindowSearch::tapped(eng::Object* block, int frame) {
  for (Probe& p : probes_)
    if (p.result.block == block && !p.offsetSent) send(p, frame - p.result.firstFrame);
}

std::vector<TapWindowSearch::Result> TapWindowSearch::finish() {
  giveUpUnsent();
  for (Probe& p : probes_) collect(p);
  std::vector<Result> out;
  for (const Probe& p : probes_) out.push_back(p.result);
  probes_.clear();
  return out;
}

void TapWindowSearch::send(Probe& p, int offset) {
  writeAll(p.toProbe, &offset, sizeof offset);
  ::close(p.toProbe);
  p.offsetSent = true;
}

void TapWindowSearch::giveUpUnsent() {
  for (Probe& p : probes_)
    if (!p.offsetSent) send(p, -1);
}

int TapWindowSearch::running() const {
  int n = 0;
  for (const Probe& p : probes_) n += !p.collected;
  return n;
}

void TapWindowSearch::collectOldest() {
  for (Probe& p : probes_)
    if (!p.collected) {
      collect(p);
      return;
    }
}

void TapWindowSearch::collect(Probe& p) {
  if (p.collected) return;
  if (!readAll(p.fromProbe, &p.result.window, sizeof p.result.window)) p.result.window = {};
  ::close(p.fromProbe);
  waitChild(p.pid);
  p.collected = true;
}

}  // namespace tapway
