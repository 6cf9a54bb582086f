// The float text conversions the web build uses in place of its standard
// library's, held to the desktop's standard library: the same text out, the
// same float and stop position back.
#include "engine/compat/FloatChars.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace {

// Runs eng::compat's float conversions beside std::to_chars and std::from_chars and requires
// matching results. Two small helpers turn a float into text, one through each library, and the
// writing tests compare their strings over chosen values and a sweep of bit patterns. The reading
// test feeds the same texts to both parsers and compares error code, stop offset and value. The
// last test needs no standard counterpart: it writes a float, reads it back and expects the same
// bits.
std::string stdText(float v) {
  char buf[64];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, r.ptr);
}

// The error check is an EXPECT because an ASSERT returns void and would not compile in a function
// that returns a string.
std::string compatText(float v) {
  char buf[64];
  auto r = eng::compat::floatToChars(buf, buf + sizeof buf, v);
  EXPECT_EQ(r.ec, std::errc());
  return std::string(buf, r.ptr);
}

TEST(FloatChars, WritesWhatTheStandardLibraryWrites) {
  const float cases[] = {0.0f,
                         -0.0f,
                         1.0f,
                         -2.25f,
                         0.1f,
                         100.0f,
                         1e10f,
                         123456789.0f,
                         0.001f,
                         1e-4f,
                         3.2f,
                         2.2f,
                         1.5e-7f,
                         65536.f,
                         1e7f,
                         12345678.f,
                         1e-45f,
                         1.17549435e-38f,
                         std::numeric_limits<float>::max(),
                         std::numeric_limits<float>::infinity(),
                         -std::numeric_limits<float>::infinity(),
                         std::numeric_limits<float>::quiet_NaN()};
  for (float v : cases) EXPECT_EQ(compatText(v), stdText(v)) << "bits " << std::bit_cast<std::uint32_t>(v);
  // A sweep over the whole range of bit patterns: every exponent, signs,
  // subnormals and the powers of two whose rounding steps are uneven.
  int differing = 0;
  // The counter is 64 bits wide because a 32-bit one would wrap before reaching 2^32 and the loop
  // would never end. The odd step changes the low mantissa bits too, and gives about 209 samples
  // for each sign and exponent.
  for (std::uint64_t bits = 0; bits < (1ull << 32); bits += 40009) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (std::isnan(v)) continue;
    // The count rises only on a mismatch, so the first five are printed and later ones stay quiet;
    // the test has failed by then anyway.
    if (compatText(v) != stdText(v) && ++differing <= 5) ADD_FAILURE() << "bits " << bits << ": " << stdText(v);
  }
  // Shifting by 23 fills the exponent field and leaves the mantissa zero, so e = 1 gives 2^-126
  // and e = 254 gives 2^127. The fields 0 and 255 are left out, as they hold zero and infinity
  // here.
  for (std::uint32_t e = 1; e < 255; ++e) {
    const float v = std::bit_cast<float>(e << 23);
    EXPECT_EQ(compatText(v), stdText(v)) << "2^" << static_cast<int>(e) - 127;
  }
}

// The shortest text, "0.125", needs five characters and the buffer has four. As with
// std::to_chars, the failure must return the end of the buffer as its pointer.
TEST(FloatChars, ReportsTooSmallABuffer) {
  char buf[4];
  auto r = eng::compat::floatToChars(buf, buf + sizeof buf, 0.125f);
  EXPECT_EQ(r.ec, std::errc::value_too_large);
  EXPECT_EQ(r.ptr, buf + sizeof buf);
}

TEST(FloatChars, ReadsWhatTheStandardLibraryReads) {
  const std::string_view cases[] = {"0.1",
                                    "-2.25",
                                    "1e10",
                                    "1E-3x",
                                    "3.",
                                    ".5",
                                    "1e",
                                    "1e+",
                                    "12abc",
                                    "inf",
                                    "-INF",
                                    "infinity",
                                    "infx",
                                    "nan",
                                    "nan(12)",
                                    "nan(",
                                    "+1",
                                    " 1",
                                    "",
                                    "-",
                                    ".",
                                    "e5",
                                    "0x10",
                                    "1e39",
                                    "1e-50",
                                    "-0",
                                    "00012",
                                    "1.5e-45",
                                    "340282346638528859811704183484516925440"};
  for (std::string_view text : cases) {
    // Both start at 7 because from_chars leaves its output alone when nothing matches: after "+1"
    // the bit comparison below passes only if the compat version also left the 7 in place.
    float a = 7.0f, b = 7.0f;
    auto ra = std::from_chars(text.data(), text.data() + text.size(), a);
    auto rb = eng::compat::floatFromChars(text.data(), text.data() + text.size(), b);
    EXPECT_EQ(rb.ec, ra.ec) << '"' << text << '"';
    // Offsets show how much was consumed: "1E-3x" stops at 4, while "1e+" stops at 1 because an
    // exponent without digits is not part of the number.
    EXPECT_EQ(rb.ptr - text.data(), ra.ptr - text.data()) << '"' << text << '"';
    // NaNs are only required to be NaN on both sides, whatever their bits. Everything else is
    // compared by bits, which also tells -0 from 0.
    if (std::isnan(a))
      EXPECT_TRUE(std::isnan(b)) << '"' << text << '"';
    else
      EXPECT_EQ(std::bit_cast<std::uint32_t>(b), std::bit_cast<std::uint32_t>(a)) << '"' << text << '"';
  }
}

TEST(FloatChars, ReadsBackWhatItWrites) {
  // Adding 65537 raises the upper and lower 16 bits together: 0x00000001, 0x00010002, 0x00020003
  // and so on, so exponent and mantissa both vary.
  for (std::uint64_t bits = 1; bits < (1ull << 32); bits += 65537) {
    const float v = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (!std::isfinite(v)) continue;
    const std::string text = compatText(v);
    float back = 0;
    auto r = eng::compat::floatFromChars(text.data(), text.data() + text.size(), back);
    // Stops at the first text that fails to parse, since the value read back would mean nothing.
    ASSERT_EQ(r.ec, std::errc()) << text;
    EXPECT_EQ(r.ptr, text.data() + text.size()) << text;
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back), static_cast<std::uint32_t>(bits)) << text;
  }
}

}  // namespace
