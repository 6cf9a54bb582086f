// The Game scene's screens as a player sees them on the 720 x 1280 screen:
// every level map entry (its button, the marker of the highest level and
// the badge) on screen, apart from the others and from the map's buttons,
// and big enough to tap; the options screen as clean with its vibration
// switch as without; the captions that change with the game fit their
// buttons on one line; the help reads in whole phrases. Lines are counted by
// the call the renderer draws with (SDL_ttf's wrap, which counts a line
// break's width against the line before it).
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/Prefs.h"
#include "engine/Engine.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"
#include "flow/ScrollSnapRect.h"
#include "levels/LevelManager.h"
#include "platform/Haptics.h"
#include "support/GameFlow.h"
#include "support/TextMeasure.h"

namespace tapway {
namespace {

using eng::Rect;

// A touch target is at least 9 % of the screen's width.
constexpr float kMinTouch = 0.09f * eng::kLogicalWidth;
constexpr int kLevels = 145;
const std::string kMenu = "/MapCanvas/MenuLevel";
const std::string kPages = kMenu + "/levelPanel/Content/Page";

std::string entryPath(int level) {
  const int page = std::min((level - 1) / ScrollSnapRect::kLevelsPerPage, ScrollSnapRect::kLastPage);
  return kPages + std::to_string(page) + "/Entries/Entry" + std::to_string(level);
}

bool overlaps(const Rect& a, const Rect& b) {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}
bool inside(const Rect& in, const Rect& out) {
  return in.x >= out.x && in.y >= out.y && in.x + in.w <= out.x + out.w && in.y + in.h <= out.y + out.h;
}
std::string str(const Rect& r) {
  return "(" + std::to_string(static_cast<int>(r.x)) + ", " + std::to_string(static_cast<int>(r.y)) + " " +
         std::to_string(static_cast<int>(r.w)) + " x " + std::to_string(static_cast<int>(r.h)) + ")";
}

TEST(ScreenLayout, EveryMapEntryItsMarkerAndBadgeAreOnScreenApartAndBigEnoughToTap) {
  // Every level open, every badge won; each page in turn opened as the map
  // opens it, with the marker on its last level.
  auto e = test::gameScene([](eng::Store& s) {
    s.setInt(keys::ValueMaxLevel, kLevels);
    for (int n = 1; n <= kLevels; ++n) s.setString(keys::ItemsLevel(n), "True");
  });
  // The level menu has popped in.
  test::seconds(*e, 0.5);
  const Rect screen{0, 0, eng::kLogicalWidth, eng::kLogicalHeight};
  // The map's own buttons, which no entry may lie under.
  std::vector<std::pair<std::string, Rect>> fixed;
  for (const char* b : {"/PlayButton", "/Prev", "/Next", "/MenuButton", "/Diamonds", "/Header/Title"})
    if (auto r = e->ui().screenRect(test::object(*e, kMenu + b))) fixed.emplace_back(b, *r);
  ASSERT_GE(fixed.size(), 4u) << "the play and home buttons and at least one page button";

  for (int page = 0; page <= ScrollSnapRect::kLastPage; ++page) {
    const int first = page * ScrollSnapRect::kLevelsPerPage + 1;
    const int last = page == ScrollSnapRect::kLastPage ? kLevels : first + ScrollSnapRect::kLevelsPerPage - 1;
    e->store().setInt(keys::ValueMaxLevel, last);
    LevelManager::_instance->LoadMapLevel();
    test::seconds(*e, 0.5);
    std::vector<std::pair<int, Rect>> tiles;
    for (int n = first; n <= last; ++n) {
      SCOPED_TRACE("level " + std::to_string(n));
      auto tile = e->ui().screenRect(test::object(*e, entryPath(n) + "/ButtonLevel"));
      ASSERT_TRUE(tile) << "the entry is not shown on its page";
      EXPECT_TRUE(inside(*tile, screen)) << str(*tile);
      EXPECT_GE(std::min(tile->w, tile->h), kMinTouch) << str(*tile);
      auto badge = e->ui().screenRect(test::object(*e, entryPath(n) + "/ButtonLevel/Key"));
      ASSERT_TRUE(badge) << "the badge of a level with every diamond is shown";
      EXPECT_TRUE(inside(*badge, *tile)) << "badge " << str(*badge) << " on tile " << str(*tile);
      for (const auto& [name, r] : fixed) EXPECT_FALSE(overlaps(*tile, r)) << str(*tile) << " under " << name;
      for (const auto& [m, r] : tiles) EXPECT_FALSE(overlaps(*tile, r)) << str(*tile) << " on level " << m;
      tiles.emplace_back(n, *tile);
    }
    SCOPED_TRACE("the marker on level " + std::to_string(last));
    auto marker = e->ui().screenRect(test::object(*e, entryPath(last) + "/Avata"));
    ASSERT_TRUE(marker) << "the marker of the highest level is shown";
    EXPECT_TRUE(inside(*marker, screen)) << str(*marker);
    for (const auto& [name, r] : fixed) EXPECT_FALSE(overlaps(*marker, r)) << str(*marker) << " under " << name;
    for (const auto& [m, r] : tiles)
      if (m != last) {
        EXPECT_FALSE(overlaps(*marker, r)) << str(*marker) << " on level " << m;
      }
  }
}

const std::string kOptions = "/MapCanvas/OpitionsMenu/";

// From the level menu, as a player goes: home, then Options; `popIn` lets
// the screens' pop-in finish.
void openOptions(eng::Engine& e, bool popIn) {
  test::seconds(e, 0.5);
  ASSERT_TRUE(test::press(e, kMenu + "/MenuButton"));
  test::seconds(e, 0.5);
  ASSERT_TRUE(test::press(e, "/MapCanvas/MenuMain/OptionsButton"));
  if (popIn) test::seconds(e, 0.5);
}

TEST(ScreenLayout, TheOptionsScreenIsLaidOutCleanlyWithItsVibrationSwitchAndWithout) {
  // Top to bottom; the vibration switch only on a device that can buzz.
  const std::vector<std::string> shared = {"Header/Title", "FullScreenButton", "ReduceMotion", "EffectsVolume",
                                           "ColourBlindButton"};
  const std::vector<std::string> below = {"Hint", "BackButton"};
  const std::vector<std::string> buttons = {"FullScreenButton", "ReduceMotion", "ColourBlindButton", "Vibration",
                                            "BackButton", "EffectsVolume/Slider"};
  const Rect screen{0, 0, eng::kLogicalWidth, eng::kLogicalHeight};
  std::map<std::string, Rect> withoutSwitch;
  for (const bool buzzes : {false, true}) {
    SCOPED_TRACE(buzzes ? "five rows (a device that buzzes)" : "four rows (no buzz)");
    auto e = test::gameScene();
    e->setHaptics(std::make_unique<platform::FixedHaptics>(buzzes));
    openOptions(*e, true);
    std::vector<std::string> parts = shared;
    if (buzzes) parts.push_back("Vibration");
    parts.insert(parts.end(), below.begin(), below.end());
    std::vector<std::pair<std::string, Rect>> seen;
    for (const std::string& name : parts) {
      SCOPED_TRACE(name);
      const auto r = e->ui().screenRect(test::object(*e, kOptions + name));
      ASSERT_TRUE(r) << "not shown";
      EXPECT_TRUE(inside(*r, screen)) << str(*r);
      for (const auto& [other, o] : seen) EXPECT_FALSE(overlaps(*r, o)) << str(*r) << " on " << other << " " << str(o);
      if (!seen.empty()) {
        EXPECT_GE(r->y, seen.back().second.y) << "out of order, above " << seen.back().first;
      }
      seen.emplace_back(name, *r);
      if (!buzzes) {
        withoutSwitch[name] = *r;
      } else if (withoutSwitch.count(name) && name != "Hint") {
        EXPECT_EQ(str(*r), str(withoutSwitch[name])) << "moved by the vibration switch";
      }
    }
    for (const std::string& name : buttons) {
      if (name == "Vibration" && !buzzes) continue;
      const auto r = e->ui().screenRect(test::object(*e, kOptions + name));
      ASSERT_TRUE(r) << name;
      EXPECT_GE(std::min(r->w, r->h), kMinTouch) << name << " " << str(*r);
    }
    if (!buzzes) {
      EXPECT_FALSE(e->ui().screenRect(test::object(*e, kOptions + "Vibration"))) << "a switch that does nothing";
    }
  }
}

// How many lines a label is drawn on with `text` in it.
int linesOf(eng::Engine& e, const std::string& path, const std::string& text, test::TextMeasure& m) {
  eng::Object& o = test::object(e, path);
  const auto* t = o.getComponent<eng::Text>();
  const auto r = e.ui().screenRect(o);
  if (!r) return -1;
  return m.lines(text, t->fontSize(), t->bold(), static_cast<int>(r->w));
}

TEST(ScreenLayout, CaptionsThatChangeFitTheirButtonsOnOneLineEvenAsTheScreenPopsIn) {
  std::string why;
  test::TextMeasure* m = test::TextMeasure::get(&why);
  ASSERT_NE(m, nullptr) << why;
  // Measured in the first frame of each screen, while its pop-in has it at
  // its smallest: the renderer wraps a label at its rect's width then too.
  // The map opens on the last page, whose tiles are the smallest.
  auto e = test::gameScene([](eng::Store& s) { s.setInt(keys::ValueMaxLevel, kLevels); });
  for (int n = 1; n <= kLevels; ++n) {
    const std::string caption = "Play level: " + std::to_string(n);
    EXPECT_EQ(linesOf(*e, kMenu + "/PlayButton/Caption", caption, *m), 1) << caption;
  }
  for (int n = ScrollSnapRect::kLastPage * ScrollSnapRect::kLevelsPerPage + 1; n <= kLevels; ++n) {
    EXPECT_EQ(linesOf(*e, entryPath(n) + "/ButtonLevel/Caption", std::to_string(n), *m), 1) << "entry " << n;
  }
  // Both states of each switch on the options screen, the vibration switch
  // shown (a device that buzzes).
  e->setHaptics(std::make_unique<platform::FixedHaptics>(true));
  openOptions(*e, false);
  const std::map<std::string, std::vector<std::string>> switches = {
      {"ReduceMotion", {"Reduce motion: on", "Reduce motion: off"}},
      {"ColourBlindButton", {"Colour-blind colours: on", "Colour-blind colours: off"}},
      {"Vibration", {"Vibration: on", "Vibration: off"}},
      {"Ghost", {"Ghost: on", "Ghost: off"}}};
  for (const auto& [button, captions] : switches)
    for (const std::string& caption : captions) {
      EXPECT_EQ(linesOf(*e, kOptions + button + "/Caption", caption, *m), 1) << caption;
    }
}

TEST(ScreenLayout, TheHelpIsWrappedInWholePhrasesNeverALoneWord) {
  std::string why;
  test::TextMeasure* m = test::TextMeasure::get(&why);
  ASSERT_NE(m, nullptr) << why;
  auto e = test::gameScene();
  test::object(*e, "/HelpCanvas/HelpPanel").setActive(true);
  test::frames(*e, 1);
  const std::string path = "/HelpCanvas/HelpPanel/Card/Body";
  const std::string body = test::object(*e, path).getComponent<eng::Text>()->text();
  // It is drawn on the lines it breaks itself, none broken again by the
  // renderer, and none of them is a single word.
  int lines = 1;
  for (std::size_t at = 0;; ++lines) {
    const std::size_t end = body.find('\n', at);
    const std::string line = body.substr(at, end == std::string::npos ? std::string::npos : end - at);
    EXPECT_NE(line.find(' '), std::string::npos) << "\"" << line << "\" stands alone";
    if (end == std::string::npos) break;
    at = end + 1;
  }
  EXPECT_GE(lines, 2) << body;
  EXPECT_EQ(linesOf(*e, path, body, *m), lines) << "a line of the help is broken again:\n" << body;
}

}  // namespace
}  // namespace tapway
