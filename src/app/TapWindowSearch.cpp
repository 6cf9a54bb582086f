#include "app/TapWindowSearch.h"

#include <fcntl.h>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "app/LevelRun.h"

namespace tapway {

namespace {

// A tap has worked once the runner has had the next block in view this
// many frames (every diamond of the lane it turned onto is behind it then).
constexpr int kSettleFrames = 2;
// A copy that has neither died nor seen another block this long after its
// tap is blind (running along a seam, say): the tap did not work.
constexpr int kBlindFrames = 60 * 20;
constexpr int kPastView = 3;

}  // namespace

TapWindowSearch::TapWindowSearch(int jobs) : jobs_(std::max(1, jobs)), owner_(::getpid()) {
  int fds[2];
  if (::pipe(fds) == 0) {
    read_ = fds[0];
    write_ = fds[1];
    ::fcntl(read_, F_SETFL, ::fcntl(read_, F_GETFL) | O_NONBLOCK);
  }
  // Pages the heap holds free would be copied with every copy of the run.
  ::malloc_trim(0);
}

TapWindowSearch::~TapWindowSearch() {
  if (::getpid() == owner_) {
    // Waits for every copy.
    while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
    }
  }
  if (read_ >= 0) ::close(read_);
  if (write_ >= 0) ::close(write_);
}

eng::Object* TapWindowSearch::upcoming(LevelRun& run) const {
  if (eng::Object* b = run.aheadBlock()) return b;
  return run.blockInReach();
}

// Waits for a slot among `jobs` copies, reading results meanwhile.
void TapWindowSearch::spawnSlot() {
  while (children_ >= jobs_) {
    drain();
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, 0);
    if (pid > 0) {
      const auto w = std::find(walkers_.begin(), walkers_.end(), pid);
      if (w != walkers_.end())
        walkers_.erase(w);
      else
        --children_;
    } else if (errno != EINTR) {
      children_ = 0;
    }
  }
}

void TapWindowSearch::drain() {
  if (read_ < 0 || ::getpid() != owner_) return;
  Record r;
  for (;;) {
    const ssize_t got = ::read(read_, &r, sizeof r);
    if (got == static_cast<ssize_t>(sizeof r)) {
      records_.push_back(r);
      continue;
    }
    if (got < 0 && errno == EINTR) continue;
    break;  // empty for now (records are written whole: far below PIPE_BUF)
  }
}

void TapWindowSearch::send(const Record& r) {
  if (::getpid() == owner_)
    records_.push_back(r);
  else
    ::write(write_, &r, sizeof r);
}

// A copy of the run, standing before the frame to try, taps in it and plays
// on to a verdict.
void TapWindowSearch::probe(LevelRun& run, const Open& open) {
  spawnSlot();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return;  // the frame stays untried: reported as a hole
  if (pid > 0) {
    ++children_;
    return;
  }
  Record r{open.block, run.frames(), 0, {}};
  run.bot().remember(open.target);
  run.frame(true);
  int inView = -1;
  for (int i = 0; i < kBlindFrames; ++i) {
    if (run.state() == LevelRun::State::Done || run.finishedLevel()) {
      r.survived = run.state() == LevelRun::State::Done || run.state() == LevelRun::State::Running;
      break;
    }
    if (run.state() != LevelRun::State::Running) break;
    eng::Object* ahead = run.aheadBlock();
    if (inView < 0 && ahead && ahead != open.target) inView = i;
    if (inView >= 0 && i - inView >= kSettleFrames) {
      r.survived = 1;
      break;
    }
    run.frame(run.bot().shouldTap(run.engine()));
  }
  r.held = run.collectedSet();
  ::write(write_, &r, sizeof r);
  ::_exit(0);
}

void TapWindowSearch::probeOpen(LevelRun& run) {
  for (const Open& o : open_) probe(run, o);
  // A block's last frame tried: nothing left open for it.
  open_.erase(std::remove_if(open_.begin(), open_.end(), [&](const Open& o) { return o.lastFrame <= run.frames(); }),
              open_.end());
}

void TapWindowSearch::closeOpen(LevelRun& run) {
  // The untapped run stopped before these frames: no tap was made in them.
  for (const Open& o : open_)
    for (int f = run.frames(); f <= o.lastFrame; ++f) send({o.block, f, 0, run.collectedSet()});
  open_.clear();
}

void TapWindowSearch::walk(LevelRun& run) {
  children_ = 0;
  walkers_.clear();
  while (!open_.empty()) {
    run.frame(false);
    if (run.state() != LevelRun::State::Running) break;
    probeOpen(run);
  }
  closeOpen(run);
  while (::waitpid(-1, nullptr, 0) > 0 || errno == EINTR) {
  }
  ::_exit(0);
}

void TapWindowSearch::beforeFrame(LevelRun& run, bool tap) {
  if (read_ < 0) return;
  drain();
  eng::Object* next = upcoming(run);
  if (next && std::none_of(blocks_.begin(), blocks_.end(), [&](const Block& b) { return b.block == next; })) {
    Block b;
    b.block = next;
    b.firstFrame = run.frames();
    blocks_.push_back(b);
    // Every frame from now until the runner has passed the block's far side
    // (no cast can see it after that), and a few frames more, which kill.
    const float perFrame = std::max(0.5f, run.speed()) / 60.0f;
    const int frames = static_cast<int>(std::ceil(std::max(0.f, run.toFarSide(*next)) / perFrame)) + kPastView;
    open_.push_back({static_cast<int>(blocks_.size()) - 1, next, run.frames() + frames});
  }
  probeOpen(run);
  if (!tap || open_.empty()) return;
  // The run taps now: the untapped frames left go to a walker.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) walk(run);
  if (pid > 0) walkers_.push_back(pid);
  open_.clear();  // a walker that could not start leaves them untried: holes
}

std::vector<TapWindowSearch::Block> TapWindowSearch::finish(LevelRun& run) {
  if (::getpid() != owner_) return {};
  closeOpen(run);
  for (;;) {
    drain();
    int status = 0;
    const pid_t pid = ::waitpid(-1, &status, 0);
    if (pid < 0 && errno == EINTR) continue;
    if (pid < 0) break;
  }
  children_ = 0;
  drain();
  for (const Record& r : records_) {
    if (r.block < 0 || static_cast<std::size_t>(r.block) >= blocks_.size()) continue;
    Block& b = blocks_[static_cast<std::size_t>(r.block)];
    const int at = r.frame - b.firstFrame;
    if (at < 0) continue;
    if (static_cast<std::size_t>(at) >= b.outcomes.size()) b.outcomes.resize(static_cast<std::size_t>(at) + 1);
    b.outcomes[static_cast<std::size_t>(at)] = {true, r.survived != 0, r.held};
  }
  records_.clear();
  std::vector<Block> out = std::move(blocks_);
  blocks_.clear();
  return out;
}

}  // namespace tapway
