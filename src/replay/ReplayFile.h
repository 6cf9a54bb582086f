#pragma once
// A recorded attempt: the taps of one runner from its spawn, by physics
// step, and what is needed to play them again in the same world.
//
// File form (versions 1 and 2), little-endian, varints are unsigned LEB128
// (7 bits a byte, low bits first; signed values zigzag-coded):
//   "TPRY"               magic
//   u8 version           1, or 2 when the runner's path follows the taps
//   u64 fingerprint      of the level data and the runner it was recorded on
//   u64 seed             the random source's seed from the spawn on
//   f32 x, f32 y, f32 z  the spawn point
//   f32 phase            how far (seconds) the spawn frame was into a physics step
//   varint level         level number the runner spawned on
//   varint levels        levels it played (1, plus one per finish)
//   zigzag playLevel     "ValuePlayLevel" at the spawn
//   varint flags         bit 0 the purple speed-up ran at the spawn, bit 1 the slow-down
//   varint diamonds      diamonds of the spawn level collected by its finish
//   varint steps         physics steps from the spawn to the end
//   varint n, n bytes    the runner's template (a resource path)
//   varint taps          tap count, then each tap as the steps since the tap before
//   (version 2 only)
//   varint poses         pose count, then each pose as five f32: x, y, angle, sx, sy
//   u32 check            FNV-1a of every byte before it
// A run through level 1 to its finish takes 90 bytes without its path; each
// tap adds a byte or two, and the path 20 bytes a physics step (a kept best
// run carries it, for the ghost; a run without one is written as version 1).
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"

namespace tapway {

class ReplayError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where the runner's body was drawn once it had run a number of physics
// steps: world position (units), rotation about z (degrees) and scale.
struct GhostPose {
  float x = 0, y = 0, angle = 0, sx = 1, sy = 1;
  bool operator==(const GhostPose&) const = default;
};

struct Replay {
  static constexpr std::uint8_t kVersion = 2;
  static constexpr std::uint8_t kVersionNoPath = 1;
  static constexpr std::uint32_t kFlagPurpleRush = 1;
  static constexpr std::uint32_t kFlagSlowDown = 2;
  // Bounds a file is held to: two weeks of play at 50 steps a second, and
  // more taps than any run could make. Past them a file is refused.
  static constexpr std::uint32_t kMaxSteps = 1u << 26;
  static constexpr std::uint32_t kMaxTaps = 1u << 20;
  static constexpr int kMaxLevel = 100000;
  static constexpr std::size_t kMaxTemplatePath = 256;
  // A path is kept for an hour of play at most (3.4 MiB): a longer run is
  // kept without one.
  static constexpr std::uint32_t kMaxPoses = 180000;

  std::uint64_t fingerprint = 0;
  std::uint64_t seed = 0;
  eng::Vec3 spawn;
  // How far into a physics step the spawn frame's time was: a replay spawns
  // in a frame at the same point, so its frames and steps interleave as the
  // attempt's did (what moves per frame - the slow-down after a finish -
  // then moves the same).
  float stepPhase = 0;
  int level = 1;
  int levels = 1;
  int playLevel = 0;
  std::uint32_t flags = 0;
  int diamonds = 0;
  std::uint32_t steps = 0;
  std::string character;
  // Step index (steps since the spawn when the game saw it) of each tap, in
  // order; two taps may share a step while time stands still.
  std::vector<std::uint32_t> taps;
  // The runner's pose after 0, 1, 2, ... physics steps, through the spawn
  // level (empty when not recorded, as in version 1 files).
  std::vector<GhostPose> path;

  bool operator==(const Replay&) const = default;
};

std::vector<std::uint8_t> encodeReplay(const Replay& replay);
// Throws ReplayError saying what is wrong (truncated, bad magic, a value out
// of bounds, a failed check) for anything encodeReplay cannot have written.
Replay decodeReplay(std::span<const std::uint8_t> bytes);

// Reads a replay file; ReplayError names the file and what is wrong with it
// (missing, a folder, a FIFO or a device, unreadable, damaged). Files over
// 4 MiB are refused unread; nothing at the path makes it wait.
Replay readReplayFile(const std::filesystem::path& file);
// Writes `file` + ".tmp" (created new, never through a link; a leftover of
// a killed run is removed first), flushes it to disk and renames it over
// `file`, so a crash leaves the old file or the new one, never half of one.
// A folder or special file at `file` is refused and left alone. Makes the
// folder (mode 0700) when missing. ReplayError on failure.
void writeReplayFile(const std::filesystem::path& file, const Replay& replay);
// The same in two halves, for a caller that spreads the work over frames:
// the first makes the folder and writes the encoded replay (encodeReplay)
// to the temporary file, leaving `file` as it was; the second renames it
// over `file`.
void writeReplayTemp(const std::filesystem::path& file, std::span<const std::uint8_t> bytes);
void renameReplayTemp(const std::filesystem::path& file);

// The better of two finished runs of one level: more diamonds, then fewer
// steps. True when `candidate` should replace `kept`.
bool betterRun(const Replay& candidate, const Replay& kept);

// FNV-1a, 64 bits: mixes `bytes` into `hash` (start from kFnvOffset).
inline constexpr std::uint64_t kFnvOffset = 0xcbf29ce484222325ull;
std::uint64_t fnv1a64(std::uint64_t hash, std::string_view bytes);

}  // namespace tapway
