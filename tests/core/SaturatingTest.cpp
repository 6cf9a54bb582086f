#include "core/Saturating.h"

#include <gtest/gtest.h>

namespace {
using namespace tapway;

TEST(SaturatingTest, SumsStopAtTheLimitsInsteadOfWrapping) {
  struct Case {
    std::int32_t a, b, sum, count;  // saturatingAdd(a, b), addToCount(a, b)
  } cases[] = {
      {5, 7, 12, 12},
      {kStoredIntMax, 12, kStoredIntMax, kStoredIntMax},  // the banked total that used to turn negative
      {kStoredIntMax - 1, 1, kStoredIntMax, kStoredIntMax},
      {kStoredIntMax, kStoredIntMax, kStoredIntMax, kStoredIntMax},
      {kStoredIntMin, -1, kStoredIntMin, 0},
      {200, -200, 0, 0},    // spending all of it
      {150, -200, -50, 0},  // spending more than there is leaves 0
      {-40, 12, -28, 12},   // a damaged negative total counts as 0
      {kStoredIntMin, kStoredIntMax, -1, kStoredIntMax},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.a) + " + " + std::to_string(c.b));
    EXPECT_EQ(saturatingAdd(c.a, c.b), c.sum);
    EXPECT_EQ(addToCount(c.a, c.b), c.count);
  }
}

TEST(SaturatingTest, IndexesAreBroughtIntoRange) {
  struct Case {
    std::int32_t index, size, clamped;
  } cases[] = {
      {0, 20, 0},  {19, 20, 19},           {20, 20, 19}, {kStoredIntMax, 20, 19},
      {-1, 20, 0}, {kStoredIntMin, 20, 0}, {5, 0, 0},    {5, -3, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(clampIndex(c.index, c.size), c.clamped) << c.index << " of " << c.size;
}

}  // namespace
