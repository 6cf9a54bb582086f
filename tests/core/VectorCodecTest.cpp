/*
 * Pins down how a vector is kept as text in the store: a type code byte of 0, three little-endian
 * floats, and Base64 over those 13 bytes. The tests go from the exact bytes through a write and a
 * read back, then feed the reader damaged text and check both the vector and the error line it
 * gives. The fixture supplies the store and gathers the error lines; the Base64 functions are also
 * tested alone.
 */
#include "core/VectorCodec.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "core/Prefs.h"
#include "base/Log.h"

namespace {
using eng::Vec3;
using tapway::keys::PosFlag;

// A new fixture is made for each test, so the store and the error list start out empty every time.
class VectorCodecTest : public ::testing::Test {
 protected:
  VectorCodecTest() {
    // The sink keeps a pointer to this fixture, so the destructor must clear it, or a later log
    // line would write into a destroyed object. Lines below or above Error level are dropped.
    base::log::setSink([this](base::LogLevel level, std::string_view line) {
      if (level == base::LogLevel::Error) errors.emplace_back(line);
    });
  }
  ~VectorCodecTest() override { base::log::setSink({}); }

  eng::Store store;  // in memory
  std::vector<std::string> errors;
};

// Comparing bits tells -0 from 0 and lets a NaN match itself, neither of which == on floats does.
std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

TEST_F(VectorCodecTest, ExampleIsStoredByteForByte) {
  // After the type code 00, 1.5 is 0x3FC00000 and so 00 00 C0 3F, -2.25 is 0xC0100000 and so 00 00
  // 10 C0, and 0 is four zero bytes.
  const std::vector<std::uint8_t> expected = {0x00, 0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00,
                                              0x10, 0xC0, 0x00, 0x00, 0x00, 0x00};
  auto block = tapway::vector3Block({1.5f, -2.25f, 0.0f});
  EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.end()), expected);

  ASSERT_TRUE(tapway::writeVector3(store, PosFlag, {1.5f, -2.25f, 0.0f}));
  EXPECT_EQ(store.getString(PosFlag), "AAAAwD8AABDAAAAAAA==");
  EXPECT_EQ(tapway::readVector3(store, PosFlag), Vec3(1.5f, -2.25f, 0.0f));
  EXPECT_TRUE(errors.empty());
}

TEST_F(VectorCodecTest, EveryFloatBitPatternRoundTrips) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Vec3 cases[] = {
      {-0.0f, std::numeric_limits<float>::denorm_min(), std::numeric_limits<float>::max()},
      {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(), nan},
      {123.456f, -98765.4321f, 1e-30f},
  };
  for (const Vec3& v : cases) {
    ASSERT_TRUE(tapway::writeVector3(store, PosFlag, v));
    const std::string text = store.getString(PosFlag);
    // 13 bytes make four full groups of three and one byte over: five groups of four characters,
    // the last one padded with "==".
    EXPECT_EQ(text.size(), 20u);
    EXPECT_EQ(text.substr(18), "==");
    Vec3 r = tapway::readVector3(store, PosFlag);
    EXPECT_EQ(bits(r.x), bits(v.x));
    EXPECT_EQ(bits(r.y), bits(v.y));
    EXPECT_EQ(bits(r.z), bits(v.z));
  }
  // Little-endian on every host: +inf is 00 00 80 7F.
  EXPECT_EQ(tapway::base64Encode(tapway::vector3Block(
                {std::numeric_limits<float>::infinity(), -0.0f, std::numeric_limits<float>::denorm_min()})),
            "AAAAgH8AAACAAQAAAA==");
  EXPECT_TRUE(errors.empty());
}

TEST_F(VectorCodecTest, StoredTextEdgeCases) {
  const std::string corrupt = "Corrupt preference file for PosFlag";
  const std::string notFloats = "PosFlag is not a Float array";
  const std::string notBase64 = "PosFlag holds text that is not Base64";
  struct Case {
    const char* name;
    std::string text;
    Vec3 expected;
    std::string error;  // empty: no error line
  };
  // Accepted lengths are one type byte plus whole floats: 1, 5, 9, 13 or 17 bytes. Fewer than
  // three floats read as zero without an error, while 12 or 14 bytes are corrupt. The 14-byte row
  // with type code 5 reports the length, which shows which check comes first.
  const Case cases[] = {
      {"type code only (1 byte, no floats)", "AA==", {}, ""},
      {"one float", "AAAA4EA=", {}, ""},
      {"two floats", "AAAAgD8AAABA", {}, ""},
      {"four floats read as the first three", "AAAAgD8AAABAAABAQAAAgEA=", {1, 2, 3}, ""},
      {"type code 5", "BQAAgD8AAABAAABAQA==", {}, notFloats},
      {"type code 1 with no floats", "AQ==", {}, notFloats},
      {"14 bytes", "AAAAgD8AAABAAABAQAA=", {}, corrupt},
      {"12 bytes, type code missing", "AACAPwAAAEAAAEBA", {}, corrupt},
      {"length is checked before the type code", "BQAAAAAAAAAAAAAAAAA=", {}, corrupt},
      {"empty text decodes to no bytes", "", {}, corrupt},
      {"characters outside the alphabet", "AAAAwD8AABDAAAAAA!==", {}, notBase64},
      {"padding in the middle", "AA==AAAAwD8AABDAAAAA", {}, notBase64},
      {"length not a multiple of four", "AAAAwD8AABDAAAAAAA=", {}, notBase64},
      {"three padding characters", "AAAAwD8AABDAAAAAA===", {}, notBase64},
      {"whitespace", "AAAAwD8AABDA AAAAAA=", {}, notBase64},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rows share one fixture, so an error left from the row before would be counted against
    // this one.
    errors.clear();
    store.setString(PosFlag, c.text);
    EXPECT_EQ(tapway::readVector3(store, PosFlag), c.expected);
    if (c.error.empty()) {
      // The message is evaluated only when the check fails, and then there is a first error to
      // show.
      EXPECT_TRUE(errors.empty()) << errors.front();
    } else {
      // Comparing the whole list also catches a second error line for the same text.
      EXPECT_EQ(errors, std::vector<std::string>{c.error});
    }
    // A malformed value is left as it was.
    EXPECT_EQ(store.getString(PosFlag), c.text);
  }
}

TEST_F(VectorCodecTest, MissingKeyReadsZeroSilentlyAndRefusedWriteIsReported) {
  // A missing key is normal and logs nothing, unlike a stored value that can't be read.
  EXPECT_EQ(tapway::readVector3(store, PosFlag), Vec3());
  EXPECT_TRUE(errors.empty());
  EXPECT_FALSE(tapway::writeVector3(store, "", {1, 2, 3}));
  EXPECT_FALSE(store.hasKey(""));
}

TEST(Base64Test, KnownVectorsBothWays) {
  // The test vectors of RFC 4648, section 10.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {"\xFB\xFF\xBF", "+/+/"},
  };
  for (const auto& [plain, text] : cases) {
    SCOPED_TRACE(text);
    // Converting to uint8_t keeps the bit pattern even where char is signed, which matters for the
    // last row: FB FF BF splits into the six-bit values 62, 63, 62, 63, giving "+/+/".
    std::vector<std::uint8_t> bytes(plain.begin(), plain.end());
    EXPECT_EQ(tapway::base64Encode(bytes), text);
    // Wrapping the expected bytes in an optional keeps a decode that returns no value from passing
    // as one that returns no bytes.
    EXPECT_EQ(tapway::base64Decode(text), std::optional(bytes));
  }
}

}  // namespace
