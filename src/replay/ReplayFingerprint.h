#pragma once
// What a replay must be played on: a hash of the level data of the levels
// it plays (each level data text, its piece templates and every template
// those place) and of the runner's physics values (its body and colliders,
// its speed, what its casts see and where they reach, its animation
// controller, whose jump states decide how long it flies) and of the
// physics step. Templates are read by the data loader, with their values as
// written kept (eng::DataLoader::readTemplateWritten), so the templates
// counted are the ones a build clones and the runner's parts are found by
// their component types; values are hashed as parsed JSON, so layout and
// key order do not count.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace eng {
class Engine;
}

namespace tapway {

// Throws eng::DataError when a level data text is missing or is not JSON,
// or a template is one the loader refuses.
std::uint64_t replayFingerprint(eng::Engine& engine, int firstLevel, int levels, const std::string& runnerTemplate);

// The same hash worked out a piece at a time (a level data text, one
// template, the runner), so a window can spread it over frames: a level's
// templates take a phone tens of milliseconds in all. The engine must
// outlive it.
class ReplayFingerprintWork {
 public:
  ReplayFingerprintWork(eng::Engine& engine, int firstLevel, int levels, std::string runnerTemplate);
  ~ReplayFingerprintWork();
  ReplayFingerprintWork(const ReplayFingerprintWork&) = delete;
  ReplayFingerprintWork& operator=(const ReplayFingerprintWork&) = delete;

  // One piece; true once the hash is worked out. Throws what
  // replayFingerprint throws (then the work is over: drop it).
  bool step();
  const std::optional<std::uint64_t>& result() const { return result_; }

 private:
  struct State;
  std::unique_ptr<State> state_;
  int nextLevel_;
  int endLevel_;
  std::string runner_;
  std::optional<std::uint64_t> result_;
};

}  // namespace tapway
