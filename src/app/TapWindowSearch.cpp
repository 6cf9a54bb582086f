#include "app/TapWindowSearch.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

// The kept memory image needs Linux's write tracking and glibc's allocator
// settings; elsewhere (the web build) every tap is tried in a copy.
#if defined(__linux__)
#define TAPWAY_RUN_IMAGE 1
#include <linux/userfaultfd.h>
#include <malloc.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#else
#define TAPWAY_RUN_IMAGE 0
#endif

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>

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

#if TAPWAY_RUN_IMAGE
// The kernel's write tracking (Linux 6.7 on), named here for older headers.
constexpr std::uint64_t kWpUnpopulated = 1u << 13;  // UFFD_FEATURE_WP_UNPOPULATED
constexpr std::uint64_t kWpAsync = 1u << 15;        // UFFD_FEATURE_WP_ASYNC
struct PageRegion {
  std::uint64_t start, end, categories;
};
struct PageScan {
  std::uint64_t size, flags, start, end, walkEnd, vec, vecLen, maxPages, categoryInverted, categoryMask,
      categoryAnyofMask, returnMask;
};
constexpr unsigned long kPageScan = _IOWR('f', 16, PageScan);  // PAGEMAP_SCAN
constexpr std::uint64_t kPageWritten = 1u << 1;                 // PAGE_IS_WRITTEN

#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

#if TAPWAY_RUN_IMAGE
// A worker copies its level's run once per tried tap, thousands of times.
// The kernel links each copy's private memory to that of every process it
// descends from, under one lock per family: the copies of all the workers
// at once would queue on the lock of the validator's own process, and each
// copy's memory would join a tree holding every worker's. A worker moves
// its private memory into fresh mappings of its own (same addresses, same
// bytes) before it starts, so its copies are its family alone; and all of
// it is then plain memory of the process, whose writes the kernel tracks
// for a kept image (RunImage), as it does not for a file's pages.
void takeOwnPages() {
  // A mapping this large is reserved rather than used: it stays as it is.
  constexpr std::uintptr_t kLargest = std::uintptr_t{64} << 20;
  struct Region {
    std::uintptr_t from, to;
    int prot;
  };
  std::vector<Region> regions;
  {
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    Region r{};
    bool candidate = false;
    while (std::getline(smaps, line)) {
      std::uintptr_t from = 0, to = 0;
      char perms[5] = {};
      int name = 0;
      if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s %*s %*s %*s %n", &from, &to, perms, &name) >= 3 &&
          line.find(':') > line.find(' ')) {
        // The stack is in use, the kernel's own pages are not ours to move,
        // shared mappings are shared on purpose.
        const std::string what = name > 0 ? line.substr(static_cast<std::size_t>(name)) : std::string();
        candidate = perms[0] == 'r' && perms[3] == 'p' && what.rfind("[stack", 0) != 0 && what != "[vvar]" &&
                    what != "[vdso]" && what != "[vsyscall]" && what != "[vvar_vclock]";
        r = {from, to, PROT_READ | (perms[1] == 'w' ? PROT_WRITE : 0) | (perms[2] == 'x' ? PROT_EXEC : 0)};
        continue;
      }
      unsigned long kb = 0;
      if (candidate && std::sscanf(line.c_str(), "Anonymous: %lu kB", &kb) == 1 &&
          (kb > 0 || (r.prot & PROT_WRITE)) && r.to - r.from <= kLargest)
        regions.push_back(r);
    }
  }
  // Nothing below may allocate: the heap itself moves.
  for (const Region& r : regions) {
    void* at = reinterpret_cast<void*>(r.from);
    const std::size_t size = r.to - r.from;
    void* fresh = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED) continue;
    std::memcpy(fresh, at, size);
    if ((r.prot != (PROT_READ | PROT_WRITE) && ::mprotect(fresh, size, r.prot) != 0) ||
        ::mremap(fresh, size, size, MREMAP_MAYMOVE | MREMAP_FIXED, at) == MAP_FAILED)
      ::munmap(fresh, size);
  }
}

#else
void takeOwnPages() {}
#endif

}  // namespace

#if TAPWAY_RUN_IMAGE
// The process's private writable memory (the stack aside) kept as it is at
// one moment and put back later, for a run to try a tap and return: the
// kernel marks each page written since the image was kept, so putting back
// copies those pages alone. What is written meanwhile must stay in that
// memory: nothing of the run lives on the stack, the heap neither grows
// into new mappings nor gives memory back (the validator's workers set
// their allocator so), and this object's own bookkeeping lives in mappings
// of its own, outside the image.
class RunImage {
 public:
  static std::unique_ptr<RunImage> open() {
    // Faults in the worker's own code only: that needs no privilege (a
    // plain user is refused anything more where, as on Debian,
    // vm.unprivileged_userfaultfd is 0), and the write protection is
    // asynchronous, so the kernel's own writes into the image are marked
    // without a fault to handle either way.
    const int uffd = static_cast<int>(::syscall(SYS_userfaultfd, O_CLOEXEC | O_NONBLOCK | UFFD_USER_MODE_ONLY));
    if (uffd < 0) return nullptr;
    uffdio_api api{};
    api.api = UFFD_API;
    api.features = kWpAsync | kWpUnpopulated;
    const int pagemap = ::open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (::ioctl(uffd, UFFDIO_API, &api) != 0 || pagemap < 0) {
      ::close(uffd);
      if (pagemap >= 0) ::close(pagemap);
      return nullptr;
    }
    auto* scratch = static_cast<Scratch*>(
        ::mmap(nullptr, sizeof(Scratch), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (scratch == MAP_FAILED) {
      ::close(uffd);
      ::close(pagemap);
      return nullptr;
    }
    return std::unique_ptr<RunImage>(new RunImage(uffd, pagemap, scratch));
  }
  ~RunImage() {
    unregisterAll();
    ::close(uffd_);
    ::close(pagemap_);
    if (s_->copy) ::munmap(s_->copy, s_->copySize);
    ::munmap(s_, sizeof(Scratch));
  }
  RunImage(const RunImage&) = delete;
  RunImage& operator=(const RunImage&) = delete;

  // Keeps the image; false when some of the memory cannot be tracked.
  bool keep() {
    unregisterAll();
    std::vector<Range> ranges;
    std::size_t total = 0;
    {
      std::ifstream maps("/proc/self/maps");
      std::string line;
      while (std::getline(maps, line)) {
        std::uintptr_t from = 0, to = 0;
        char perms[5] = {};
        int name = 0;
        if (std::sscanf(line.c_str(), "%" SCNxPTR "-%" SCNxPTR " %4s %*s %*s %*s %n", &from, &to, perms, &name) < 3)
          continue;
        if (perms[1] != 'w' || perms[3] != 'p') continue;
        const std::string what = name > 0 ? line.substr(static_cast<std::size_t>(name)) : std::string();
        if (what.rfind("[stack", 0) == 0 || what.rfind("[v", 0) == 0) continue;
        if (to - from > kLargest) return false;
        // This object's own mappings are left out (the kernel may have
        // merged one with its neighbour: only its own pages are).
        std::pair<std::uintptr_t, std::uintptr_t> pieces[3] = {{from, to}};
        std::size_t count = 1;
        for (const auto& [at, size] : {std::pair{reinterpret_cast<std::uintptr_t>(s_), sizeof(Scratch)},
                                       std::pair{reinterpret_cast<std::uintptr_t>(s_->copy), s_->copySize}}) {
          if (size == 0) continue;
          const std::uintptr_t end = at + (size + 4095) / 4096 * 4096;
          for (std::size_t k = 0; k < count; ++k) {
            auto [a, b] = pieces[k];
            if (end <= a || b <= at) continue;
            pieces[k] = {a, std::max(a, at)};
            if (end < b) pieces[count++] = {end, b};
          }
        }
        for (std::size_t k = 0; k < count; ++k) {
          const auto [a, b] = pieces[k];
          if (b <= a) continue;
          if (ranges.size() == kRanges) return false;
          ranges.push_back({a, b, total});
          total += b - a;
        }
      }
    }
    if (ranges.empty()) return false;
    if (total > s_->copySize) {
      if (s_->copy) ::munmap(s_->copy, s_->copySize);
      s_->copySize = total + (std::size_t{8} << 20);
      void* copy = ::mmap(nullptr, s_->copySize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      s_->copy = copy == MAP_FAILED ? nullptr : static_cast<char*>(copy);
      if (!s_->copy) {
        s_->copySize = 0;
        return false;
      }
      // The new mapping may sit where a range was read: read them again.
      return keep();
    }
    for (const Range& r : ranges) {
      uffdio_register reg{};
      reg.range = {r.from, r.to - r.from};
      reg.mode = UFFDIO_REGISTER_MODE_WP;
      if (::ioctl(uffd_, UFFDIO_REGISTER, &reg) != 0) {
        unregisterAll();
        return false;
      }
      s_->ranges[s_->count++] = r;
    }
    // Tracked from here: the pages are protected, then read.
    for (std::size_t i = 0; i < s_->count; ++i) {
      const Range& r = s_->ranges[i];
      uffdio_writeprotect wp{};
      wp.range = {r.from, r.to - r.from};
      wp.mode = UFFDIO_WRITEPROTECT_MODE_WP;
      if (::ioctl(uffd_, UFFDIO_WRITEPROTECT, &wp) != 0) {
        unregisterAll();
        return false;
      }
    }
    for (std::size_t i = 0; i < s_->count; ++i) {
      const Range& r = s_->ranges[i];
      std::memcpy(s_->copy + r.at, reinterpret_cast<const void*>(r.from), r.to - r.from);
    }
    s_->brk = static_cast<std::uintptr_t>(::syscall(SYS_brk, 0));
    return true;
  }

  // Puts the kept image back: every page written since it was kept.
  void restore() {
    for (std::size_t i = 0; i < s_->count; ++i) {
      const Range& r = s_->ranges[i];
      for (std::uint64_t from = r.from; from < r.to;) {
        PageScan scan{};
        scan.size = sizeof scan;
        scan.start = from;
        scan.end = r.to;
        scan.vec = reinterpret_cast<std::uintptr_t>(s_->regions);
        scan.vecLen = kRegions;
        scan.categoryMask = kPageWritten;
        scan.returnMask = kPageWritten;
        const long n = ::ioctl(pagemap_, kPageScan, &scan);
        if (n < 0) {
          // The run is neither what it was nor what the try left: nothing
          // it would report could be trusted.
          std::fprintf(stderr, "tapway: the window search could not put a run back (%s)\n", std::strerror(errno));
          std::_Exit(1);
        }
        for (long k = 0; k < n; ++k) {
          const PageRegion& w = s_->regions[k];
          std::memcpy(reinterpret_cast<void*>(w.start), s_->copy + r.at + (w.start - r.from), w.end - w.start);
        }
        if (scan.walkEnd <= from) break;
        from = scan.walkEnd;
      }
    }
    // A heap grown meanwhile goes back to its size (its allocator's own
    // record of the size was put back with the rest).
    if (static_cast<std::uintptr_t>(::syscall(SYS_brk, 0)) != s_->brk) ::syscall(SYS_brk, s_->brk);
  }

 private:
  struct Range {
    std::uintptr_t from, to;
    std::size_t at;  // where in the copy
  };
  static constexpr std::size_t kRanges = 1024;
  // A mapping this large is reserved rather than used (a sanitizer's
  // shadow, say): no image is kept then.
  static constexpr std::uintptr_t kLargest = std::uintptr_t{256} << 20;
  static constexpr std::size_t kRegions = 512;
  struct Scratch {
    Range ranges[kRanges];
    std::size_t count;
    PageRegion regions[kRegions];
    char* copy;
    std::size_t copySize;
    std::uintptr_t brk;
  };
  RunImage(int uffd, int pagemap, Scratch* scratch) : uffd_(uffd), pagemap_(pagemap), s_(scratch) {}
  void unregisterAll() {
    for (std::size_t i = 0; i < s_->count; ++i) {
      uffdio_range range{s_->ranges[i].from, s_->ranges[i].to - s_->ranges[i].from};
      ::ioctl(uffd_, UFFDIO_UNREGISTER, &range);
    }
    s_->count = 0;
  }
  const int uffd_, pagemap_;
  Scratch* const s_;
};
#else
class RunImage {
 public:
  static std::unique_ptr<RunImage> open() { return nullptr; }
  bool keep() { return false; }
  void restore() {}
};
#endif

TapWindowSearch::TapWindowSearch(int jobs) : jobs_(std::max(1, jobs)), owner_(::getpid()) {
  int fds[2];
  if (::pipe(fds) == 0) {
    read_ = fds[0];
    write_ = fds[1];
    ::fcntl(read_, F_SETFL, ::fcntl(read_, F_GETFL) | O_NONBLOCK);
  }
#if TAPWAY_RUN_IMAGE
  // Pages the heap holds free would be copied with every copy of the run.
  ::malloc_trim(0);
#endif
  if (imagesHere) image_ = RunImage::open();
}

bool TapWindowSearch::imagesHere = false;

void TapWindowSearch::prepareWorker() {
  // A sanitizer's allocator and shadow memory are not the heap described
  // here: its workers try every tap in a copy.
  if (kSanitized) return;
  takeOwnPages();
#if TAPWAY_RUN_IMAGE
  // The heap stays in one mapping that only grows: no allocation gets a
  // mapping of its own, and free memory is never handed back.
  if (::mallopt(M_MMAP_THRESHOLD, 32 << 20) == 1 && ::mallopt(M_TRIM_THRESHOLD, 0x7fffffff) == 1) imagesHere = true;
#endif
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

TapWindowSearch::Record TapWindowSearch::tryTap(LevelRun& run, int block, eng::Object* target, int offset) {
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
  return r;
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
  const Record r = tryTap(run, open.block, open.target, 0);
  ::write(write_, &r, sizeof r);
  ::_exit(0);
}

bool TapWindowSearch::probeHere(LevelRun& run, const Open& open) {
  constexpr int kMost = 1024;
  const int count = open.lastFrame - run.frames() + 1;
  // Output still buffered would be rolled back with the memory after a try
  // had written it out, and written again.
  std::fflush(nullptr);
  if (!image_ || count > kMost || !image_->keep()) return false;
  // On the stack, outside the image: what each try found survives its
  // undoing.
  Record found[kMost];
  bool tried[kMost] = {};
  for (int offset = 0; offset < count; ++offset) {
    if (offset > 0) image_->restore();
    try {
      found[offset] = tryTap(run, open.block, open.target, offset);
      tried[offset] = true;
    } catch (...) {
      // The frame stays untried, as a copy that failed leaves it.
    }
  }
  image_->restore();
  for (int offset = 0; offset < count; ++offset)
    if (tried[offset]) records_.push_back(found[offset]);
  return true;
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
    const Open open{static_cast<int>(blocks_.size()) - 1, next, run.frames() + frames};
    if (!probeHere(run, open)) open_.push_back(open);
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
