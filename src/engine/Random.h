#pragma once
// The one random source of the game: seedable, and the same on every
// platform (the standard library's distributions are not), so a seed and a
// list of taps replay the same run.
#include <cstdint>

namespace eng {

class Random {
 public:
  explicit Random(std::uint64_t seed = 1) { reseed(seed); }
  void reseed(std::uint64_t seed);
  std::uint64_t next();
  // Uniform integer in [minInclusive, maxExclusive); returns min when the
  // range is empty.
  int range(int minInclusive, int maxExclusive);
  // Uniform float in [minInclusive, maxInclusive].
  float range(float minInclusive, float maxInclusive);
  float value01();

 private:
  std::uint64_t s_[4];
};

}  // namespace eng
