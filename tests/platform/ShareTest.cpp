// The URL the desktop opens a shared file by.
#include <gtest/gtest.h>

#include "platform/Share.h"

namespace {

TEST(FileUrl, KeepsPlainPathsAndPercentEncodesTheRest) {
  struct Case {
    const char* path;
    const char* url;
  };
  // A raw # or ? would start a fragment or a query and cut the path short, hence %23 and %3F. In
  // the last case the letter's two UTF-8 bytes are escaped one by one, and % itself becomes %25.
  for (const Case& c : {Case{"/home/ann/.local/share/tapway/2025-01-01-090503.png",
                             "file:///home/ann/.local/share/tapway/2025-01-01-090503.png"},
                        Case{"/data/my shots/a#1?.png", "file:///data/my%20shots/a%231%3F.png"},
                        Case{"/d/\xc3\xbc%.png", "file:///d/%C3%BC%25.png"}})
    EXPECT_EQ(platform::fileUrl(c.path), c.url) << c.path;
}

TEST(FileUrl, MakesARelativePathAbsolute) {
  const std::string url = platform::fileUrl("shot.png");
  // The result depends on the working directory, so only its two ends are checked; "/shot.png" is
  // the last 9 characters.
  EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
  EXPECT_EQ(url.substr(url.size() - 9), "/shot.png");
}

}  // namespace
