// One attempt on the real game scene: the game-over panel after a death,
// play again, the runner chosen for a spawn, and the look over the map.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "app/autoplay/Autoplayer.h"
#include "camera/ChangeColorCamera.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/UISystem.h"
#include "flow/UIManager.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"
#include "player/ScoreManager.h"
#include "support/GameFlow.h"

namespace tapway {
namespace {

namespace n = names;
using eng::Object;

std::unique_ptr<eng::Engine> inLevel1() {
  auto e = test::gameScene([](eng::Store& s) { s.setInt(keys::HelpPanel, 1); });
  EXPECT_TRUE(test::enterLevel(*e, 1));
  return e;
}

TEST(GameOver, PanelOpensAFifthOfASecondAfterDeathAndPlayAgainWaitsASecond) {
  auto e = inLevel1();
  UIManager& ui = *UIManager::_instance;
  ASSERT_TRUE(test::runUntilDead(*e));
  EXPECT_FALSE(ui.GameOverShownPanel->activeSelf());
  EXPECT_NE(e->scene().find("XDead(Clone)"), nullptr) << "the death marker is placed where the runner died";
  test::seconds(*e, 0.38);
  EXPECT_FALSE(ui.GameOverShownPanel->activeSelf());
  test::seconds(*e, 0.04);
  EXPECT_TRUE(ui.GameOverShownPanel->activeSelf());
  EXPECT_EQ(ui.CountBigBannerShow, 1);
  EXPECT_FALSE(ui.resetBt->interactable());
  EXPECT_TRUE(ui.ZoomBT->interactable());
  test::seconds(*e, 0.6);
  EXPECT_TRUE(ui.resetBt->interactable());
}

TEST(GameOver, PlayAgainRebuildsTheLevelAndPutsANewRunnerOnItsStart) {
  auto e = inLevel1();
  UIManager& ui = *UIManager::_instance;
  ASSERT_TRUE(test::runUntilDead(*e));
  test::seconds(*e, 1.05);
  ASSERT_TRUE(test::press(*e, "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot0/Replay"));
  EXPECT_TRUE(ui.loading->activeSelf());
  EXPECT_EQ(PlayerController::_instance.get(), nullptr);
  test::seconds(*e, 0.9);
  EXPECT_EQ(PlayerController::_instance.get(), nullptr) << "the restart comes 0.95 s after the press";
  test::seconds(*e, 0.1);
  PlayerController* runner = PlayerController::_instance.get();
  ASSERT_NE(runner, nullptr);
  EXPECT_FALSE(ui.loading->activeSelf());
  EXPECT_TRUE(runner->isClick);
  Object* start = e->scene().findWithTag(n::kTagLevelUp);
  ASSERT_NE(start, nullptr) << "the level was built again";
  EXPECT_NEAR(runner->object().position().y, start->getComponent<eng::Collider2D>()->bounds().center.y - 0.5f, 0.2f);
  EXPECT_EQ(e->scene().findAllWithTag(n::kTagLevel).size(), 1u) << "the old level went, one new one stands";
  test::seconds(*e, 0.6);
  EXPECT_FALSE(ui.GameOverShownPanel->activeSelf());
}

// The panel's labels on screen, by path, with their rects.
std::map<std::string, eng::Rect> labelsShown(eng::Engine& e, UIManager& ui) {
  std::vector<eng::Text*> texts;
  ui.GameOverShownPanel->getComponentsInChildren(texts);
  std::map<std::string, eng::Rect> out;
  for (eng::Text* t : texts)
    if (!t->text().empty())
      if (auto r = e.ui().screenRect(t->object())) out[t->object().path()] = *r;
  return out;
}

TEST(GameOver, ThePanelClosesWithoutItsLabelsPilingUpAndTakesTheZoomButtonAlong) {
  auto e = inLevel1();
  UIManager& ui = *UIManager::_instance;
  ASSERT_TRUE(test::runUntilDead(*e));
  test::seconds(*e, 1.05);
  const auto atRest = labelsShown(*e, ui);
  ASSERT_TRUE(atRest.count(ui.GameOverText->object().path())) << "the panel is up with its title";
  ASSERT_TRUE(test::press(*e, "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot0/Replay"));
  // Every frame from the press until the panel is gone: a label is drawn
  // where it stood at rest or not at all (a label squeezed into a shrinking
  // rect is wrapped again and runs over its neighbours), and once the new
  // runner is out the zoom button is gone.
  int frame = 0;
  for (; frame < 120 && ui.GameOverShownPanel->activeSelf(); ++frame) {
    test::frames(*e, 1);
    for (const auto& [path, r] : labelsShown(*e, ui)) {
      auto rest = atRest.find(path);
      ASSERT_NE(rest, atRest.end()) << "frame " << frame << ": " << path << " came up as the panel closed";
      EXPECT_TRUE(r == rest->second) << "frame " << frame << ": " << path << " drawn at " << r.w << " x " << r.h
                                     << ", at rest " << rest->second.w << " x " << rest->second.h;
    }
    if (PlayerController::_instance) {
      EXPECT_FALSE(e->ui().screenRect(*ui.zoomMap)) << "frame " << frame << ": the zoom button is still up in play";
    }
  }
  EXPECT_FALSE(ui.GameOverShownPanel->activeSelf()) << "still up " << frame << " frames after the press";
  ASSERT_NE(PlayerController::_instance.get(), nullptr);

  // The next panel comes up whole again, with its zoom button.
  ASSERT_TRUE(test::runUntilDead(*e));
  test::seconds(*e, 1.05);
  EXPECT_EQ(labelsShown(*e, ui), atRest);
  EXPECT_TRUE(e->ui().screenRect(*ui.zoomMap));
  EXPECT_TRUE(ui.ZoomBT->interactable());
}

// What the attempt came to, read off the runner and the score manager on
// the frames before the death (the death zeroes the score).
struct AttemptResult {
  int eaten = -1, held = -1, score = -1;
};
AttemptResult playUntilDead(eng::Engine& e, Autoplayer* bot, double botSeconds) {
  AttemptResult r;
  for (int f = 0; f < 180 * 60 && PlayerController::_instance; ++f) {
    r.eaten = PlayerController::_instance->CountItemsEated;
    r.held = PlayerController::_instance->CountItems;
    r.score = ScoreManager::_instance->_score;
    if (bot && f < botSeconds * 60 && bot->shouldTap(e)) e.input().tap();
    test::frames(e, 1);
  }
  return r;
}

TEST(GameOver, TheCardShowsThisAttemptsDiamondsAndScore) {
  auto e = inLevel1();
  const char* kDiamonds = "/GameOverCanvas/GameOverPanel/Card/ScoreIMAGE/Diamonds";
  const char* kScore = "/GameOverCanvas/GameOverPanel/Card/GameOverText/Score";
  // No tap: the runner takes what lies before the first arrow and dies.
  const AttemptResult first = playUntilDead(*e, nullptr, 0);
  ASSERT_EQ(PlayerController::_instance.get(), nullptr) << "still running after 180 s";
  test::seconds(*e, 1.05);
  EXPECT_EQ(test::textOf(*e, kDiamonds), std::to_string(first.eaten) + "/" + std::to_string(first.held));
  EXPECT_EQ(test::textOf(*e, kScore), "Score " + std::to_string(first.score));
  EXPECT_EQ(first.score, 10 * first.eaten) << "no tap scored";

  // The next attempt goes further with the bot's taps, then dies: the card
  // shows that one, turn taps and all.
  ASSERT_TRUE(test::press(*e, "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot0/Replay"));
  test::seconds(*e, 1.0);
  ASSERT_NE(PlayerController::_instance.get(), nullptr);
  Autoplayer bot;
  bot.enabled = true;
  const AttemptResult second = playUntilDead(*e, &bot, 12);
  ASSERT_EQ(PlayerController::_instance.get(), nullptr) << "still running after 180 s";
  ASSERT_GT(second.eaten, first.eaten) << "the bot's twelve seconds took more diamonds";
  ASSERT_GT(second.score, 10 * second.eaten) << "and scored turns";
  test::seconds(*e, 1.05);
  EXPECT_EQ(test::textOf(*e, kDiamonds), std::to_string(second.eaten) + "/" + std::to_string(second.held));
  EXPECT_EQ(test::textOf(*e, kScore), "Score " + std::to_string(second.score));
}

TEST(GameOver, DeathMarkersStayThroughRetriesAndLeaveWithTheLevelForTheMap) {
  auto e = inLevel1();
  auto markers = [&] {
    int n = 0;
    for (eng::Object* o : e->scene().roots()) n += o->name() == "XDead(Clone)" && !o->destroyPending();
    return n;
  };
  for (int death = 1; death <= 2; ++death) {
    ASSERT_TRUE(test::runUntilDead(*e)) << "death " << death;
    test::seconds(*e, 1.05);
    EXPECT_EQ(markers(), death) << "each death leaves its marker in the level";
    if (death == 2) break;
    ASSERT_TRUE(test::press(*e, "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot0/Replay"));
    test::seconds(*e, 1.0);
    ASSERT_NE(PlayerController::_instance.get(), nullptr);
  }
  // The map, and the menus behind it, show no world marker.
  ASSERT_TRUE(test::press(*e, "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot1/Map"));
  EXPECT_EQ(markers(), 0);
  EXPECT_EQ(e->scene().findWithTag(n::kTagFlag), nullptr);
}

// Relative luminance of a pixel (sRGB), for contrast ratios.
double luminance(eng::Rgba p) {
  auto lin = [](std::uint8_t c) {
    const double v = c / 255.0;
    return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * lin(p.r) + 0.7152 * lin(p.g) + 0.0722 * lin(p.b);
}

TEST(GameOver, OnARetryTheArrowUnderTheDeathMarkerAndTheFlagStaysReadable) {
  // An untapped runner dies at the wall past level 1's first corner: the
  // flag (the last block touched) and the death marker go on that arrow.
  auto e = inLevel1();
  ASSERT_TRUE(test::runUntilDead(*e));
  test::seconds(*e, 1.05);
  ASSERT_TRUE(test::press(*e, "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot0/Replay"));
  test::seconds(*e, 1.0);
  Object* flag = e->scene().findWithTag(n::kTagFlag);
  Object* cross = e->scene().find("XDead(Clone)");
  ASSERT_TRUE(flag && cross) << "the retry shows the flag and the death marker";
  Object* arrow = nullptr;
  for (const char* tag : {"Left", "Right", "Up"})
    for (Object* o : e->scene().findAllWithTag(tag))
      if (!arrow || (o->position() - flag->position()).length() < (arrow->position() - flag->position()).length())
        arrow = o;
  ASSERT_NE(arrow, nullptr);
  ASSERT_LT((arrow->position() - flag->position()).length(), 0.1f) << "the flag stands on the first arrow";
  // The runner comes up to it, the camera with it.
  float gap = 1e9f;
  for (int f = 0; f < 600 && PlayerController::_instance; ++f) {
    gap = (PlayerController::_instance->object().position() - arrow->position()).length();
    if (gap < 2.5f) break;
    test::frames(*e, 1);
  }
  ASSERT_LT(gap, 2.5f) << "the runner never came near the arrow";

  // The arrow's tile on screen, drawn with the marks and without them.
  eng::Camera* cam = eng::Camera::main(e->scene());
  ASSERT_NE(cam, nullptr);
  float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
  for (float dx : {-0.45f, 0.45f})
    for (float dy : {-0.45f, 0.45f}) {
      const eng::Vec2 p = cam->worldToScreenPoint(arrow->position() + eng::Vec3{dx, dy, 0});
      x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
    }
  const eng::FrameImage marked = e->renderer().captureFrame();
  flag->setActive(false);
  cross->setActive(false);
  const eng::FrameImage bare = e->renderer().captureFrame();
  ASSERT_FALSE(marked.empty() || bare.empty());

  // Drawn without the marks, the tile is its light ground and the arrow's
  // dark shape (3:1 or more from the ground). With them, that shape must
  // still be there, nearly whole, and the marks must not draw much more of
  // the like over the tile: the arrow is read by its shape.
  const int left = std::max(0, static_cast<int>(x0)), right = std::min(bare.width, static_cast<int>(x1));
  const int top = std::max(0, static_cast<int>(y0)), bottom = std::min(bare.height, static_cast<int>(y1));
  double ground = 0;
  int groundCount = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x)
      if (const double l = luminance(bare.at(x, y)); l > 0.6) ground += l, ++groundCount;
  ASSERT_GT(groundCount, 0);
  ground /= groundCount;
  auto dark = [&](eng::Rgba p) { return (ground + 0.05) / (luminance(p) + 0.05) >= 3.0; };
  int shape = 0, kept = 0, added = 0, covered = 0;
  for (int y = top; y < bottom; ++y)
    for (int x = left; x < right; ++x) {
      const eng::Rgba b = bare.at(x, y), m = marked.at(x, y);
      covered += !(b == m);
      if (dark(b)) {
        ++shape;
        kept += dark(m);
      } else {
        added += dark(m);
      }
    }
  ASSERT_GT(shape, 200) << "no arrow drawn on the tile";
  ASSERT_GT(covered, 200) << "the marks are not over the arrow's tile here";
  EXPECT_GE(kept, shape * 9 / 10) << kept << " of the arrow's " << shape << " pixels still stand out";
  EXPECT_LE(added, shape / 4) << "the marks draw " << added << " dark pixels over the tile (the arrow: " << shape
                              << ")";
}

TEST(GameOver, EverySecondPanelResetsTheAdvertisementCountOnPlayAgain) {
  auto e = inLevel1();
  UIManager& ui = *UIManager::_instance;
  std::vector<int> after;
  for (int attempt = 0; attempt < 4; ++attempt) {
    ASSERT_TRUE(test::runUntilDead(*e)) << attempt;
    test::seconds(*e, 1.05);
    ui.PlayerAgain();
    after.push_back(ui.CountBigBannerShow);
    test::seconds(*e, 1.0);
    ASSERT_NE(PlayerController::_instance.get(), nullptr);
  }
  EXPECT_EQ(after, (std::vector<int>{1, 0, 1, 0}));
  // The way back to the map starts the count again.
  ASSERT_TRUE(test::runUntilDead(*e));
  test::seconds(*e, 0.5);
  LevelManager::_instance->LoadMapLevel();
  EXPECT_EQ(ui.CountBigBannerShow, 0);
}

TEST(GameOver, ZoomTogglePressedTwiceReturnsExactlyToThePanel) {
  auto e = inLevel1();
  UIManager& ui = *UIManager::_instance;
  ASSERT_TRUE(test::runUntilDead(*e));
  test::seconds(*e, 0.5);
  ChangeColorCamera& colour = *ChangeColorCamera::_instance;
  ui.ZoomMapGameOver();
  EXPECT_TRUE(ui.isSHOW);
  EXPECT_TRUE(colour.isZoomOut);
  for (auto& b : ui.buttonArray) EXPECT_FALSE(b->activeSelf());
  test::seconds(*e, 0.12);
  EXPECT_FALSE(ui.ScoreIMAGE->activeSelf());
  ui.ZoomMapGameOver();
  EXPECT_FALSE(ui.isSHOW);
  EXPECT_TRUE(colour.isZoomIn);
  EXPECT_FALSE(colour.isZoomOut);
  for (auto& b : ui.buttonArray) EXPECT_TRUE(b->activeSelf());
  EXPECT_FALSE(ui.ScoreIMAGE->activeSelf()) << "the score image comes back 0.1 s later";
  test::seconds(*e, 0.12);
  EXPECT_TRUE(ui.ScoreIMAGE->activeSelf());
}

// How many runners one spawn makes for a stored choice and level index.
TEST(Spawn, TheFirstLevelAlwaysPlaysCharacterZeroAndNoChoiceStillGivesARunner) {
  struct Case {
    const char* name;
    int check, playIndex;
    int runners;
  };
  const std::vector<Case> cases = {
      {"first level, nothing chosen", 0, 0, 1},
      {"first level, one chosen", 1, 0, 1},
      {"later level, one chosen", 1, 3, 1},
      // Nothing was ever chosen: the scene's runner plays rather than none.
      {"later level, nothing chosen", 0, 3, 1},
      // A damaged index reads as the nearest level's: the first, whose
      // runner is character 0, never no runner at all.
      {"a level index below zero", 1, -1, 1},
      {"the smallest level index", 0, -2147483647 - 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto e = test::gameScene();
    e->store().setInt(keys::Check, c.check);
    e->store().setInt(keys::Choosed(0), 1);
    e->store().setInt(keys::ValuePlayLevel, c.playIndex);
    UIManager& ui = *UIManager::_instance;
    ui.pos = {0, -50, 0};
    ui.RandomOrNoRandom();
    int runners = 0;
    for (Object* o : e->scene().findAllWithTag(n::kTagPlayer)) {
      ++runners;
      EXPECT_EQ(o->name().find("(Clone)"), std::string::npos) << o->name();
      EXPECT_EQ(o->position().y, -50);
    }
    EXPECT_EQ(runners, c.runners);
  }
}

}  // namespace
}  // namespace tapway
