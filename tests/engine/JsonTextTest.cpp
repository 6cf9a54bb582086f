// The data files' JSON reader: whatever it reads quickly must be exactly what
// the general reader gives (value, number kinds, errors), and the files the
// asset tools write must take the quick path.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <iterator>
#include <vector>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/JsonText.h"
#include "support/TestEngine.h"

namespace {

// What a reader made of a text: the value printed (which tells 1, 1.0 and
// -0 apart), or the exception's kind and message.
std::string outcome(const std::function<eng::Json()>& read) {
  try {
    return "value " + read().dump();
  } catch (const eng::Json::parse_error& e) {
    return std::string("parse_error ") + e.what();
  } catch (const eng::Json::exception& e) {
    return std::string("exception ") + e.what();
  }
}

const char* const kTexts[] = {
      // plain
      "{}", "[]", " {\"a\": [1, -2, 3.5, true, false, null], \"b\": {\"c\": \"d\"}} ", "\"text\"", "0", "7",
      // number kinds and edges
      "-0", "0.0", "-0.0", "1e2", "1E-2", "2.5e+3", "18446744073709551615", "18446744073709551616",
      "-9223372036854775808", "-9223372036854775809", "1e999", "-1e999", "1e-400", "0.1", "123456789.123456789",
      "[1.7976931348623157e308]", "01", "1.", ".5", "-", "+1", "1e", "1e+", "0x10", "-01",
      // text: escapes, unicode, control characters
      "\"a\\\"b\\\\c\\/d\\b\\f\\n\\r\\t\"", "\"\\u00e9\"", "\"\\ud83d\\ude00\"", "\"\\ud83d\"", "\"\xc3\xa9\"",
      "\"\xff\"", "\"\xe2\x82\xac \xf0\x9f\x98\x80 \xf4\x8f\xbf\xbf\"", "\"\xc0\xaf\"", "\"\xc1\xbf\"", "\"\xe0\x9f\xbf\"",
      "\"\xed\xa0\x80\"", "\"\xed\x9f\xbf\"", "\"\xf0\x8f\xbf\xbf\"", "\"\xf4\x90\x80\x80\"", "\"\xf5\x80\x80\x80\"",
      "\"\xe2\x82\"", "\"\xe2\x82", "\"\x80\"", "\"\xc3\xa9\xc3\"", "\"tab\there\"", "\"\\x\"", "\"open",
      // structure
      "{\"a\": 1, \"a\": 2}", "{\"b\": 1, \"a\": 2}", "{\"a\" 1}", "{\"a\": 1,}", "[1, 2,]", "[1 2]", "{,}", "[",
      "{\"a\":", "{1: 2}", "", "   ", "nul", "truex", "true false", "[] []", "\xef\xbb\xbf{\"a\": 1}",
      "\n\r\t[\n1\n]\n", "{\"k\": [[[[[[[[[[[[[[[[[[[[1]]]]]]]]]]]]]]]]]]]]}",
};

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(JsonText, GivesWhatTheGeneralReaderGives) {
  for (const char* t : kTexts) {
    const std::string text = t;
    EXPECT_EQ(outcome([&] { return eng::parseJsonText(text); }), outcome([&] { return eng::Json::parse(text); }))
        << "for " << text;
  }
  // Text in any language is data the tools may write: it takes the quick way.
  EXPECT_TRUE(eng::parsePlainJson("{\"t\": \"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80\"}"));
  // Nesting past what the quick reader recurses into.
  const std::string deep = std::string(5000, '[') + std::string(5000, ']');
  EXPECT_FALSE(eng::parsePlainJson(deep));
  EXPECT_EQ(eng::parseJsonText(deep).dump(), eng::Json::parse(deep).dump());
}

// Decimals as the tools write them, of every length up to where the quick
// conversion stops (and past it): each is the double the general reader
// makes of it, to the last bit.
TEST(JsonText, ShortDecimalsAreTheGeneralReadersDoubles) {
  std::uint64_t seed = 12345;
  auto next = [&] {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return seed >> 33;
  };
  int compared = 0;
  for (int digits = 1; digits <= 17; ++digits) {
    for (int i = 0; i < 300; ++i) {
      std::string d;
      for (int k = 0; k < digits; ++k) d += static_cast<char>('0' + next() % 10);
      const std::size_t point = next() % static_cast<std::size_t>(digits);
      std::string whole = d.substr(0, point + 1);
      whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size() - 1));  // JSON has no leading zeros
      const std::string text = (next() % 2 ? "-" : "") + whole + (point + 1 < d.size() ? "." + d.substr(point + 1) : "");
      const std::string list = "[" + text + "]";
      ASSERT_EQ(eng::parseJsonText(list).dump(), eng::Json::parse(list).dump()) << text;
      ++compared;
    }
  }
  EXPECT_EQ(compared, 17 * 300);
}

// Every data file of the game is read the quick way, to the same value: a
// file the quick reader turns down still loads, only slowly, so this is what
// keeps the scene load fast.
TEST(JsonText, ReadsEveryAssetFileQuickly) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tapway::test::assetsDir())) {
    if (entry.path().extension() != ".json") continue;
    const std::string text = readFile(entry.path());
    auto quick = eng::parsePlainJson(text);
    ASSERT_TRUE(quick) << entry.path() << " was left to the general reader";
    EXPECT_EQ(quick->dump(), eng::Json::parse(text).dump()) << entry.path();
    ++files;
  }
  EXPECT_GT(files, 100);
}

// Read a few bytes at a time, as a scene load spread over frames reads its
// file, a text gives the value (or the error) it gives read whole, and the
// reader does stop between shares.
TEST(JsonText, ReadInSharesGivesWhatReadingWholeGives) {
  std::vector<std::string> texts(std::begin(kTexts), std::end(kTexts));
  texts.push_back(readFile(tapway::test::assetsDir() / "Scenes/Game.json"));
  for (const std::string& text : texts) {
    const std::string whole = outcome([&] { return eng::parseJsonText(text); });
    for (std::size_t share : {std::size_t{1}, std::size_t{5}, std::size_t{4096}}) {
      std::size_t calls = 0;
      const std::string shared = outcome([&] {
        eng::JsonTextReader reader(text);
        while (!reader.read(share)) ++calls;
        return reader.take();
      });
      EXPECT_EQ(shared, whole) << "in shares of " << share << " for " << text.substr(0, 80);
      if (share == 4096 && text.size() > 100000) {
        EXPECT_GT(calls, text.size() / 4096 / 2);
      }
    }
  }
}

// The cursor walks plain text token by token and gives up, for good, on
// anything the quick reader would leave to the general one.
TEST(JsonText, CursorReadsPlainTextAndGivesUpOnTheRest) {
  eng::JsonCursor c(R"( {"a": [1, -0, 2.5e1], "b": "tÃ©", "c": {}} )");
  std::string_view key, text;
  std::vector<double> numbers;
  ASSERT_TRUE(c.beginObject());
  ASSERT_TRUE(c.nextKey(key));
  EXPECT_EQ(key, "a");
  ASSERT_TRUE(c.beginArray());
  for (double d; c.nextItem() && c.number(d);) numbers.push_back(d);
  EXPECT_EQ(numbers, (std::vector<double>{1, 0, 25}));
  EXPECT_FALSE(std::signbit(numbers[1])) << "-0 is the whole number 0, as the general reader keeps it";
  ASSERT_TRUE(c.nextKey(key) && c.text(text));
  EXPECT_EQ(text, "tÃ©");
  ASSERT_TRUE(c.nextKey(key) && c.beginObject());
  EXPECT_FALSE(c.nextKey(key));
  EXPECT_FALSE(c.nextKey(key));
  EXPECT_TRUE(c.atEnd());
  EXPECT_FALSE(c.failed());

  struct Case {
    const char* text;
    const char* why;
  } refused[] = {
      {R"(["a\nb"])", "an escape"},     {R"([1e999])", "a number past a double"},
      {R"([1,])", "a trailing comma"},   {R"([1 2])", "a missing comma"},
      {R"(["ÿ"])", "bad UTF-8"},      {R"([01])", "a leading zero"},
  };
  for (const Case& r : refused) {
    eng::JsonCursor bad(r.text);
    double d = 0;
    std::string_view t;
    ASSERT_TRUE(bad.beginArray()) << r.why;
    while (bad.nextItem() && (bad.number(d) || bad.text(t))) {
    }
    EXPECT_TRUE(bad.failed()) << r.why;
    EXPECT_FALSE(bad.atEnd()) << r.why;
  }
}

}  // namespace
