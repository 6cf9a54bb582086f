#pragma once
// Arithmetic for the counters and indexes kept in the saved progress store.
// Stored integers are 32-bit and may hold anything a damaged or edited file
// puts there, so a sum must stop at the limit instead of wrapping (a total
// of 2147483647 plus 12 is still 2147483647, never negative), a count never
// goes below 0, and an index read back is brought into its range before it
// picks anything.
#include <algorithm>
#include <cstdint>
#include <limits>

namespace tapway {

inline constexpr std::int32_t kStoredIntMax = std::numeric_limits<std::int32_t>::max();
inline constexpr std::int32_t kStoredIntMin = std::numeric_limits<std::int32_t>::min();

// a + b, held at the 32-bit limits.
constexpr std::int32_t saturatingAdd(std::int32_t a, std::int32_t b) {
  const std::int64_t sum = std::int64_t{a} + b;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, kStoredIntMin, kStoredIntMax));
}

// A count of things owned or banked ("DiamondTotal", "Snail") after adding
// `delta` (negative to spend): from 0 to the 32-bit maximum. A stored count
// below 0 counts as 0, so a damaged value is not carried on.
constexpr std::int32_t addToCount(std::int32_t count, std::int32_t delta) {
  return std::max<std::int32_t>(0, saturatingAdd(std::max<std::int32_t>(count, 0), delta));
}

// An index read from the store ("ValuePlayLevel", "RandomNumber") brought
// into [0, size - 1]; 0 when there is nothing to index (size <= 0).
constexpr std::int32_t clampIndex(std::int32_t index, std::int32_t size) {
  return size <= 0 ? 0 : std::clamp<std::int32_t>(index, 0, size - 1);
}

}  // namespace tapway
