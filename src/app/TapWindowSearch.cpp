#include "app/TapWindowSearch.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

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

#ifndef MADV_COLLAPSE
#define MADV_COLLAPSE 25
#endif

// The heap in huge pages, once the run is built and before the first copy
// is made: a copy then inherits it in a few page-table entries rather than
// one per 4 KiB page.
void prepareForCopies() {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line)) {
    if (line.find("[heap]") == std::string::npos) continue;
    std::uintptr_t from = 0, to = 0;
    if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR, &from, &to) != 2) continue;
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
    ::madvise(reinterpret_cast<void*>(from), to - from, MADV_COLLAPSE);
  }
}

}  // namespace

TapWindowSearch::TapWindowSearch(int jobs) : jobs_(std::max(1, jobs)), owner_(::getpid()) {
  int fds[2];
  if (::pipe(fds) == 0) {
    read_ = fds[0];
    write_ = fds[1];
    ::fcntl(read_, F_SETFL, ::fcntl(read_, F_GETFL) | O_NONBLOCK);
  }
  prepareForCopies();
}

TapWindowSearch::~TapWindowSearch() {
  if (::getpid() == owner_) finish();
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

// A copy of the run, standing where the block came within reach, runs
// `offset` frames on without tapping, taps, and plays on to a verdict.
void TapWindowSearch::probe(LevelRun& run, int block, eng::Object* target, int offset) {
  spawnSlot();
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return;  // the frame stays untried: reported as a hole
  if (pid > 0) {
    ++children_;
    return;
  }
  Record r{block, run.frames() + offset, 0, {}};
  for (int i = 0; i < offset && run.state() == LevelRun::State::Running; ++i) run.frame(false);
  if (run.state() == LevelRun::State::Running) {
    run.bot().remember(target);
    run.frame(true);
    int inView = -1;
    for (int i = 0; i < kBlindFrames; ++i) {
      if (run.state() == LevelRun::State::Done || run.finishedLevel()) {
        r.survived = run.state() == LevelRun::State::Done || run.state() == LevelRun::State::Running;
        break;
      }
      if (run.state() != LevelRun::State::Running) break;
      eng::Object* ahead = run.aheadBlock();
      if (inView < 0 && ahead && ahead != target) inView = i;
      if (inView >= 0 && i - inView >= kSettleFrames) {
        r.survived = 1;
        break;
      }
      run.frame(run.bot().shouldTap(run.engine()));
    }
  }
  r.held = run.collectedSet();
  ::write(write_, &r, sizeof r);
  ::_exit(0);
}

void TapWindowSearch::beforeFrame(LevelRun& run) {
  if (read_ < 0) return;
  drain();
  eng::Object* next = upcoming(run);
  if (!next || std::any_of(blocks_.begin(), blocks_.end(), [&](const Block& b) { return b.block == next; })) return;
  Block b;
  b.block = next;
  b.firstFrame = run.frames();
  blocks_.push_back(b);
  // Every frame from now until the runner has passed the block's far side
  // (no cast can see it after that), and a few frames more, which kill.
  const float perFrame = std::max(0.5f, run.speed()) / 60.0f;
  const int frames = static_cast<int>(std::ceil(std::max(0.f, run.toFarSide(*next)) / perFrame)) + kPastView;
  for (int offset = 0; offset <= frames; ++offset)
    probe(run, static_cast<int>(blocks_.size()) - 1, next, offset);
}

std::vector<TapWindowSearch::Block> TapWindowSearch::finish() {
  if (::getpid() != owner_) return {};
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
