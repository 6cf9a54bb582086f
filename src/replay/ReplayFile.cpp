/*
 * Converts a recorded attempt between a Replay and the bytes of a replay file, and moves those
 * bytes to and from disk. Saving runs through encodeReplay, then a temporary file, then a rename;
 * loading reads the file whole, under a size cap, and hands it to decodeReplay. The encoder and
 * the decoder must name the same fields in the same order, since nothing in the bytes tells one
 * field from the next. Bad content and failed file operations are reported as ReplayError.
 */
#include "replay/ReplayFile.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "base/FileRead.h"
#include "base/FileWrite.h"
#include "engine/Resources.h"
#include "engine/store/DataDir.h"

namespace tapway {
namespace {

constexpr std::string_view kMagic = "TPRY";
// Leaves room for the longest path allowed: 180000 poses of 20 bytes are 3600000 bytes, under
// these 4194304.
constexpr std::size_t kMaxFileBytes = 4u << 20;
constexpr std::size_t kPoseBytes = 5 * 4;

class Writer {
 public:
  void reserve(std::size_t n) { out_.reserve(n); }
  void bytes(std::string_view b) { out_.insert(out_.end(), b.begin(), b.end()); }
  void u8(std::uint8_t v) { out_.push_back(v); }
  void fixed(std::uint64_t v, int n) {
    // Shifting, not copying memory, puts the low byte first on any machine: 0x1234 in two bytes is
    // 34 12.
    for (int i = 0; i < n; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  }
  void f32(float v) { fixed(std::bit_cast<std::uint32_t>(v), 4); }
  // Seven bits a byte, the top bit set while more follow: 300 becomes AC 02.
  void varint(std::uint64_t v) {
    while (v >= 0x80) {
      out_.push_back(static_cast<std::uint8_t>(v | 0x80));
      v >>= 7;
    }
    out_.push_back(static_cast<std::uint8_t>(v));
  }
  // Folds the sign into the lowest bit so that small negatives stay short: 0, -1, 1, -2 become 0,
  // 1, 2, 3. A plain cast of -1 would take ten bytes.
  void zigzag(std::int64_t v) { varint((static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63)); }
  std::vector<std::uint8_t>& data() { return out_; }

 private:
  std::vector<std::uint8_t> out_;
};

// A cursor over bytes it does not own: they must outlive it and any view text() returns. Reads go
// through need() before they advance, so a short file ends in a ReplayError and not in a read past
// the end.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  std::size_t offset() const { return at_; }
  bool atEnd() const { return at_ == in_.size(); }

  std::uint8_t u8(const char* what) {
    need(1, what);
    return in_[at_++];
  }
  std::uint64_t fixed(int n, const char* what) {
    need(static_cast<std::size_t>(n), what);
    std::uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= static_cast<std::uint64_t>(in_[at_++]) << (8 * i);
    return v;
  }
  float f32(const char* what) {
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(fixed(4, what)));
    if (!std::isfinite(f)) fail(std::string(what) + " is not a finite number");
    return f;
  }
  std::uint64_t varint(const char* what) {
    std::uint64_t v = 0;
    for (int shift = 0;; shift += 7) {
      // Shifts 0 to 63 allow ten bytes; shifting a 64-bit value any further is undefined in C++.
      if (shift > 63) fail(std::string(what) + ": a number longer than 64 bits");
      const std::uint8_t b = u8(what);
      v |= static_cast<std::uint64_t>(b & 0x7f) << shift;
      if (!(b & 0x80)) return v;
    }
  }
  // The bound is tested on the full 64 bits, before callers narrow the result: 4294967297 is
  // refused, where a cast to 32 bits first would have made it 1.
  std::uint64_t bounded(std::uint64_t max, const char* what) {
    const std::uint64_t v = varint(what);
    if (v > max) fail(std::string(what) + " is " + std::to_string(v) + ", more than " + std::to_string(max));
    return v;
  }
  std::int64_t zigzag(const char* what) {
    const std::uint64_t v = varint(what);
    // Undoes the writer's folding: 3 gives 1 ^ -1, which is -2.
    return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
  }
  std::string_view text(std::size_t n, const char* what) {
    need(n, what);
    std::string_view s(reinterpret_cast<const char*>(in_.data() + at_), n);
    at_ += n;
    return s;
  }
  [[noreturn]] void fail(const std::string& why) const {
    throw ReplayError(why + " (at byte " + std::to_string(at_) + ")");
  }

 private:
  void need(std::size_t n, const char* what) const {
    // Since at_ never passes the size, the subtraction cannot wrap; at_ + n could for a huge n.
    if (in_.size() - at_ < n) throw ReplayError(std::string("truncated: the file ends in ") + what);
  }
  std::span<const std::uint8_t> in_;
  std::size_t at_ = 0;
};

std::uint32_t check(std::span<const std::uint8_t> bytes) {
  std::uint32_t h = 0x811c9dc5u;
  for (std::uint8_t b : bytes) {
    h ^= b;
    h *= 0x01000193u;
  }
  return h;
}

}  // namespace

// Returns the running hash, so calls chain: feeding the same bytes in several pieces gives the
// same result as feeding them at once, but their order matters.
std::uint64_t fnv1a64(std::uint64_t hash, std::string_view bytes) {
  for (unsigned char b : bytes) {
    hash ^= b;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

std::vector<std::uint8_t> encodeReplay(const Replay& r) {
  Writer w;
  // Fixed fields, the template, taps of up to five bytes, the path: one
  // allocation for a run of any length.
  w.reserve(64 + r.character.size() + 5 * r.taps.size() + kPoseBytes * r.path.size());
  w.bytes(kMagic);
  // The version follows from the path alone, so version 2 promises at least one pose; decodeReplay
  // holds files to that.
  w.u8(r.path.empty() ? Replay::kVersionNoPath : Replay::kVersion);
  w.fixed(r.fingerprint, 8);
  w.fixed(r.seed, 8);
  w.f32(r.spawn.x);
  w.f32(r.spawn.y);
  w.f32(r.spawn.z);
  w.f32(r.stepPhase);
  w.varint(static_cast<std::uint64_t>(r.level));
  w.varint(static_cast<std::uint64_t>(r.levels));
  w.zigzag(r.playLevel);
  w.varint(r.flags);
  w.varint(static_cast<std::uint64_t>(r.diamonds));
  w.varint(r.steps);
  w.varint(r.character.size());
  w.bytes(r.character);
  w.varint(r.taps.size());
  // Taps must be in ascending order, as the differences are unsigned. Taps at 10, 10 and 250 are
  // written as 10, 0, 240.
  std::uint32_t last = 0;
  for (std::uint32_t t : r.taps) {
    w.varint(t - last);
    last = t;
  }
  if (!r.path.empty()) {
    w.varint(r.path.size());
    for (const GhostPose& p : r.path)
      for (float f : {p.x, p.y, p.angle, p.sx, p.sy}) w.f32(f);
  }
  // The check is computed before its own four bytes are appended, so it covers all that precedes
  // it, magic and version included.
  w.fixed(check(w.data()), 4);
  return std::move(w.data());
}

// The check can be compared only at the end, because the body's length is known once the fields
// are parsed. Until then each value may be damaged, so every count needs its own bound before
// memory is taken for it.
Replay decodeReplay(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  if (in.text(kMagic.size(), "the magic") != kMagic) throw ReplayError("not a replay file (no \"TPRY\" at its start)");
  const std::uint8_t version = in.u8("the version");
  if (version != Replay::kVersion && version != Replay::kVersionNoPath)
    throw ReplayError("replay format version " + std::to_string(version) + ", this game reads versions " +
                      std::to_string(Replay::kVersionNoPath) + " to " + std::to_string(Replay::kVersion));
  Replay r;
  r.fingerprint = in.fixed(8, "the fingerprint");
  r.seed = in.fixed(8, "the seed");
  r.spawn.x = in.f32("the spawn point");
  r.spawn.y = in.f32("the spawn point");
  r.spawn.z = in.f32("the spawn point");
  r.stepPhase = in.f32("the step phase");
  r.level = static_cast<int>(in.bounded(Replay::kMaxLevel, "the level"));
  if (r.level < 1) in.fail("the level is 0; levels count from 1");
  r.levels = static_cast<int>(in.bounded(Replay::kMaxLevel, "the number of levels"));
  if (r.levels < 1) in.fail("the number of levels is 0");
  const std::int64_t play = in.zigzag("the level index");
  if (play < -Replay::kMaxLevel || play > Replay::kMaxLevel) in.fail("the level index is out of bounds");
  r.playLevel = static_cast<int>(play);
  // The two flags are bits 0 and 1, so a maximum of 3 also refuses any unknown higher bit.
  r.flags = static_cast<std::uint32_t>(in.bounded(Replay::kFlagPurpleRush | Replay::kFlagSlowDown, "the flags"));
  r.diamonds = static_cast<int>(in.bounded(Replay::kMaxTaps, "the diamond count"));
  // Read before the taps and the poses, which are both bounded by it.
  r.steps = static_cast<std::uint32_t>(in.bounded(Replay::kMaxSteps, "the step count"));
  const auto pathLength = static_cast<std::size_t>(in.bounded(Replay::kMaxTemplatePath, "the template's length"));
  r.character = std::string(in.text(pathLength, "the runner's template"));
  if (auto why = eng::checkResourcePath(r.character)) in.fail("the runner's template: " + *why);
  const auto count = static_cast<std::size_t>(in.bounded(Replay::kMaxTaps, "the tap count"));
  // Each tap takes a byte at least: a count the rest of the file cannot
  // hold is refused before anything is reserved for it.
  if (count > bytes.size() - in.offset()) throw ReplayError("truncated: the file ends in the taps");
  r.taps.reserve(count);
  std::uint64_t at = 0;
  for (std::size_t i = 0; i < count; ++i) {
    at += in.bounded(Replay::kMaxSteps, "a tap");
    // Testing each sum keeps it within the step count, so the cast below loses nothing. A tap on
    // the last step itself is accepted.
    if (at > r.steps) in.fail("tap " + std::to_string(i + 1) + " lies past the attempt's last step");
    r.taps.push_back(static_cast<std::uint32_t>(at));
  }
  if (version == Replay::kVersion) {
    // One pose a step from step 0, at most one past the last.
    const auto poses = static_cast<std::size_t>(in.bounded(std::min<std::uint64_t>(std::uint64_t{r.steps} + 1, Replay::kMaxPoses), "the pose count"));
    if (poses == 0) in.fail("a version 2 replay without a path");
    // Dividing rounds down to whole poses: 65 bytes left hold 3. This precedes the resize, so a
    // false count cannot claim memory.
    if (poses > (bytes.size() - in.offset()) / kPoseBytes) throw ReplayError("truncated: the file ends in the path");
    r.path.resize(poses);
    for (GhostPose& p : r.path)
      for (float* f : {&p.x, &p.y, &p.angle, &p.sx, &p.sy}) *f = in.f32("the path");
  }
  const std::size_t body = in.offset();
  const auto stored = static_cast<std::uint32_t>(in.fixed(4, "the check"));
  if (stored != check(bytes.first(body))) throw ReplayError("the check does not match: the file is damaged");
  // Extra bytes lie outside the checked range, so the check alone would not notice them.
  if (!in.atEnd()) in.fail("bytes after the end of the replay");
  return r;
}

Replay readReplayFile(const std::filesystem::path& file) {
  const std::string name = file.string();
  base::FileRead read = base::readRegularFile(file, kMaxFileBytes);
  switch (read.failure) {
    case base::ReadFailure::None: break;
    case base::ReadFailure::DanglingLink: throw ReplayError(name + ": a symbolic link to nothing, not a replay file");
    case base::ReadFailure::Missing: throw ReplayError(name + ": no such replay file");
    case base::ReadFailure::CannotOpen: throw ReplayError(name + ": cannot be opened: " + std::strerror(read.error));
    case base::ReadFailure::CannotStat: throw ReplayError(name + ": " + std::strerror(read.error));
    case base::ReadFailure::NotRegular:
      throw ReplayError(name + ": " + (read.viaLink ? "a symbolic link to " : "") + base::fileKindText(read.mode) +
                        ", not a replay file");
    case base::ReadFailure::TooLong: throw ReplayError(name + ": over 4 MiB, too long for a replay");
    case base::ReadFailure::CannotRead: throw ReplayError(name + ": cannot be read: " + std::strerror(read.error));
  }
  try {
    return decodeReplay(std::span(reinterpret_cast<const std::uint8_t*>(read.bytes.data()), read.bytes.size()));
  } catch (const ReplayError& e) {
    // The decoder knows only bytes, so the file's name is added here.
    throw ReplayError(name + ": " + e.what());
  }
}

void writeReplayFile(const std::filesystem::path& file, const Replay& replay) {
  writeReplayTemp(file, encodeReplay(replay));
  renameReplayTemp(file);
}

namespace {
// Both halves of a write derive the same name from the target, with no state between them:
// Level3.tap gives Level3.tap.tmp. It stays in the target's folder, and writes to one target share
// it, so one must be renamed before the next begins.
std::filesystem::path tempOf(const std::filesystem::path& file) { return file.string() + ".tmp"; }
}  // namespace

void writeReplayTemp(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  std::string why;
  if (!eng::ensureDataDir(file.parent_path(), &why)) throw ReplayError(file.string() + ": " + why);
  if (!base::writeReplacement(
          file, tempOf(file),
          [&](const std::filesystem::path& t, std::string* e) { return base::writeNewFile(t, bytes, e); }, &why))
    throw ReplayError(why);
}

// Needs a writeReplayTemp for the same file to have succeeded first.
void renameReplayTemp(const std::filesystem::path& file) {
  std::string why;
  if (!base::renameReplacement(file, tempOf(file), &why)) throw ReplayError(why);
}

// A full tie returns false, so the kept run stays. 5 diamonds in 900 steps beat 4 in 700.
bool betterRun(const Replay& candidate, const Replay& kept) {
  if (candidate.diamonds != kept.diamonds) return candidate.diamonds > kept.diamonds;
  return candidate.steps < kept.steps;
}

}  // namespace tapway
