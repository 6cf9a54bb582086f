// The data files' JSON reader: whatever it reads quickly must be exactly what
// the general reader gives (value, number kinds, errors), and the files the
// asset tools write must take the quick path.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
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

TEST(JsonText, GivesWhatTheGeneralReaderGives) {
  const char* texts[] = {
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
  for (const char* t : texts) {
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

// Every data file of the game is read the quick way, to the same value: a
// file the quick reader turns down still loads, only slowly, so this is what
// keeps the scene load fast.
TEST(JsonText, ReadsEveryAssetFileQuickly) {
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(tapway::test::assetsDir())) {
    if (entry.path().extension() != ".json") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();
    auto quick = eng::parsePlainJson(text);
    ASSERT_TRUE(quick) << entry.path() << " was left to the general reader";
    EXPECT_EQ(quick->dump(), eng::Json::parse(text).dump()) << entry.path();
    ++files;
  }
  EXPECT_GT(files, 100);
}

}  // namespace
