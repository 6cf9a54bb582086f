// The share button on the real game-over panel: the picture on disk, its
// name, the hand-over and what it earns, and what a failure does.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/GameTypes.h"
#include "core/Prefs.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/render/Renderer.h"
#include "engine/store/Store.h"
#include "engine/ui/UISystem.h"
#include "platform/Share.h"
#include "services/ScreenshotFile.h"
#include "services/ShareScreenShoot.h"
#include "support/ChildCall.h"
#include "support/GameFlow.h"
#include "support/TestEngine.h"

namespace {

namespace fs = std::filesystem;
using tapway::ScreenshotFile;
using tapway::ShareScreenShoot;

const std::string kSlot = "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot4";
const std::string kButton = kSlot + "/Share";
// 1 June 2025, 12:00 UTC: any fixed moment names the pictures the same way
// in every run.
constexpr std::time_t kMoment = 1748779200;

// What the folder held when a share was handed on: the file is looked at
// then, not after the test, so a hand-over before the file is complete shows.
struct HandedOn {
  platform::ShareRequest request;
  int width = 0, height = 0;  // the PNG as decoded then; 0 when it did not decode
  std::vector<std::string> folder;
};

class InspectingShare : public platform::Share {
 public:
  explicit InspectingShare(bool accepts) : accepts_(accepts) {}
  bool share(const platform::ShareRequest& request) override {
    HandedOn h{request, 0, 0, {}};
    if (SDL_Surface* s = IMG_Load(request.file.string().c_str())) {
      h.width = s->w;
      h.height = s->h;
      SDL_FreeSurface(s);
    }
    // Everything but the saved progress.
    for (const auto& entry : fs::directory_iterator(request.file.parent_path()))
      if (entry.path().filename().string().rfind(eng::Store::kFileName, 0) != 0)
        h.folder.push_back(entry.path().filename().string());
    seen.push_back(h);
    return accepts_;
  }
  std::vector<HandedOn> seen;

 private:
  bool accepts_;
};

// The game scene on a data folder, played into level 1's game-over panel.
class ShareTest : public ::testing::Test {
 protected:
  void open(const fs::path& dataDir, bool shareAccepts = true) {
    eng::EngineOptions o;
    o.assets = tapway::test::assetsDir();
    o.dataDir = dataDir;
    engine = std::make_unique<eng::Engine>(o);
    tapway::registerGameTypes(engine->types());
    auto recorder = std::make_unique<InspectingShare>(shareAccepts);
    handedOn = recorder.get();
    engine->setShare(std::move(recorder));
    ASSERT_TRUE(tapway::test::enterLevel(*engine, 1));
    ASSERT_TRUE(tapway::test::runUntilDead(*engine));
    tapway::test::seconds(*engine, 1.5);  // the panel opens and settles
    share = tapway::test::object(*engine, kSlot).getComponent<ShareScreenShoot>();
    ASSERT_NE(share, nullptr);
    share->clock = [] { return kMoment; };
  }
  // Frames until the running share has handed on (or given up). Headless
  // frames cost next to nothing, so the wait is on the clock: the picture is
  // written meanwhile on another thread.
  void untilDone() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (share->_isProcessing && std::chrono::steady_clock::now() < until) tapway::test::frames(*engine, 1);
    ASSERT_FALSE(share->_isProcessing);
  }
  bool buttonShown() { return tapway::test::object(*engine, kButton).activeInHierarchy(); }
  std::string name(int n = 1) const {
    const std::string base = ScreenshotFile::baseName(kMoment);
    return n == 1 ? base + ".png" : base + "-" + std::to_string(n) + ".png";
  }

  tapway::test::TempDir dir{"tapway-share"};
  std::unique_ptr<eng::Engine> engine;
  InspectingShare* handedOn = nullptr;
  ShareScreenShoot* share = nullptr;
};

TEST(ScreenshotName, IsTheLocalDateAndTimeWithoutSeparatorsInTheTime) {
  struct Case {
    int year, month, day, hour, minute, second;
    const char* name;
  };
  for (const Case& c :
       {Case{2024, 3, 5, 14, 7, 9, "2024-03-05-140709"}, Case{2025, 1, 1, 9, 5, 3, "2025-01-01-090503"},
        Case{1999, 12, 31, 23, 59, 59, "1999-12-31-235959"}, Case{2030, 10, 10, 0, 0, 0, "2030-10-10-000000"}}) {
    std::tm t{};
    t.tm_year = c.year - 1900;
    t.tm_mon = c.month - 1;
    t.tm_mday = c.day;
    t.tm_hour = c.hour;
    t.tm_min = c.minute;
    t.tm_sec = c.second;
    EXPECT_EQ(ScreenshotFile::baseName(t), c.name);
  }
}

TEST_F(ShareTest, APressHandsOnTheFrameWithoutTheButtonAsACompletePngAndEarnsCharacter19) {
  open(dir.path());
  ASSERT_FALSE(engine->store().hasKey(tapway::keys::FBCharacter));
  const eng::FrameImage before = engine->renderer().captureFrame();
  const auto rect = engine->ui().screenRect(tapway::test::object(*engine, kButton));
  ASSERT_TRUE(rect);
  ASSERT_TRUE(tapway::test::press(*engine, kButton));
  EXPECT_FALSE(buttonShown());
  untilDone();

  ASSERT_EQ(handedOn->seen.size(), 1u);
  const HandedOn& h = handedOn->seen[0];
  EXPECT_EQ(h.request.type, "image/png");
  EXPECT_EQ(h.request.text, share->mensaje);
  EXPECT_FALSE(h.request.text.empty());
  EXPECT_EQ(h.request.subject, "SUBJECT");
  EXPECT_EQ(h.request.file, dir.path() / name());
  // Complete when handed on: it decodes to the frame's size, and no
  // temporary file is left beside it.
  EXPECT_EQ(h.width, before.width);
  EXPECT_EQ(h.height, before.height);
  EXPECT_EQ(h.folder, std::vector<std::string>{name()});

  SDL_Surface* loaded = IMG_Load(h.request.file.string().c_str());
  ASSERT_NE(loaded, nullptr) << IMG_GetError();
  SDL_Surface* shot = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(loaded);
  auto at = [&](int x, int y) {
    const auto* p = static_cast<const std::uint8_t*>(shot->pixels) + y * shot->pitch + x * 4;
    return eng::Rgba{p[0], p[1], p[2], p[3]};
  };
  // The button's centre shows what lies behind it; a corner of the screen
  // is the same as before.
  const int bx = static_cast<int>(rect->center().x), by = static_cast<int>(rect->center().y);
  EXPECT_NE(at(bx, by), before.at(bx, by));
  EXPECT_EQ(at(4, 1270), before.at(4, 1270));
  SDL_FreeSurface(shot);

  EXPECT_TRUE(buttonShown());
  EXPECT_EQ(engine->store().getInt(tapway::keys::FBCharacter), 1);
}

TEST_F(ShareTest, SharesInOneSecondKeepEveryPictureAndAPressWhileBusyTakesNone) {
  open(dir.path());
  // Two presses before the first capture: one picture.
  share->ButtonShare();
  share->ButtonShare();
  untilDone();
  ASSERT_EQ(handedOn->seen.size(), 1u);
  EXPECT_TRUE(buttonShown());
  // The clock stands still: the next two take the next free names.
  share->ButtonShare();
  untilDone();
  share->ButtonShare();
  untilDone();
  ASSERT_EQ(handedOn->seen.size(), 3u);
  for (int n = 1; n <= 3; ++n) {
    EXPECT_EQ(handedOn->seen[n - 1].request.file, dir.path() / name(n));
    EXPECT_TRUE(fs::is_regular_file(dir.path() / name(n))) << name(n);
    EXPECT_GT(handedOn->seen[n - 1].width, 0) << name(n);
  }
}

TEST_F(ShareTest, AFailureIsLoggedAndEarnsNothing) {
  struct Case {
    const char* what;
    bool folderIsAFile;  // the data folder cannot be written
    bool shareAccepts;   // something takes the hand-over
    std::size_t handedOn;
    const char* logged;
  };
  for (const Case& c : {Case{"unwritable data folder", true, true, 0, "screenshot not shared: "},
                        Case{"nothing takes the share", false, false, 1, "nothing took the share"}}) {
    SCOPED_TRACE(c.what);
    const fs::path data = dir.path() / c.what;
    if (c.folderIsAFile) {
      dir.write(c.what, "not a folder");
    }
    std::vector<std::string> lines;
    base::log::setSink([&](base::LogLevel level, std::string_view line) {
      if (level >= base::LogLevel::Warning) lines.emplace_back(line);
    });
    open(data, c.shareAccepts);
    share->ButtonShare();
    untilDone();
    base::log::setSink({});

    EXPECT_EQ(handedOn->seen.size(), c.handedOn);
    EXPECT_EQ(engine->store().getInt(tapway::keys::FBCharacter), 0);
    EXPECT_TRUE(buttonShown());
    bool found = false;
    for (const auto& l : lines) found = found || l.find(c.logged) != std::string::npos;
    EXPECT_TRUE(found) << c.logged;
    engine.reset();
  }
}

// Things planted where a picture is written: at the hidden name it is
// written under (a leftover of a killed share, a link out, a FIFO) and at
// its own name. The picture is always a complete file of its own under a
// free name, nothing outside is written and nothing waits.
TEST(ScreenshotFileTest, PlantedLinksFifosAndLeftoversAreNeitherFollowedNorWaitedOn) {
  eng::FrameImage frame;
  frame.width = 4;
  frame.height = 2;
  frame.pixels.assign(4 * 2 * 4, 200);
  enum class Plant { Leftover, LinkOut, Fifo };
  struct Case {
    const char* what;
    bool atPart;  // at the hidden name, else at the picture's own name
    Plant plant;
    const char* file;  // the name the picture gets
  } cases[] = {
      {"a leftover at the hidden name", true, Plant::Leftover, "shot.png"},
      {"a link out at the hidden name", true, Plant::LinkOut, "shot.png"},
      {"a FIFO at the hidden name", true, Plant::Fifo, "shot.png"},
      {"a link out at the picture's name", false, Plant::LinkOut, "shot-2.png"},
      {"a FIFO at the picture's name", false, Plant::Fifo, "shot-2.png"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tapway::test::TempDir dir("shot-plant");
    dir.write("outside.txt", "not yours");
    const fs::path at = dir.path() / (c.atPart ? ".shot.png.part" : "shot.png");
    switch (c.plant) {
      case Plant::Leftover: dir.write(at.filename().string(), "half a picture"); break;
      case Plant::LinkOut: fs::create_symlink(dir.path() / "outside.txt", at); break;
      case Plant::Fifo: ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); break;
    }
    const std::string said = tapway::test::inChild([&] {
      const ScreenshotFile::Result r = ScreenshotFile::write(frame, dir.path(), "shot");
      return r.ok() ? r.file.filename().string() : "failed: " + r.error;
    });
    EXPECT_EQ(said, c.file);
    std::ifstream in(dir.path() / "outside.txt");
    const std::string kept(std::istreambuf_iterator<char>(in), {});
    EXPECT_EQ(kept.substr(0, 32), "not yours") << "the outside file now holds " << kept.size() << " bytes";
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir.path() / c.file)));
    SDL_Surface* s = IMG_Load((dir.path() / c.file).c_str());
    ASSERT_NE(s, nullptr) << IMG_GetError();
    EXPECT_EQ(s->w, 4);
    SDL_FreeSurface(s);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / ".shot.png.part")));
  }
}

}  // namespace
