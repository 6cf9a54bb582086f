// The score, diamond and bank counters as one attempt at a level feeds them.
#include <gtest/gtest.h>

#include <string>

#include "core/Prefs.h"
#include "engine/store/Store.h"
#include "player/PlayWorld.h"
#include "player/PlayerController.h"
#include "player/ScoreManager.h"

namespace {

namespace keys = tapway::keys;
using tapway::PlayerController;
using tapway::test::PlayWorld;

// Calls the trigger handler directly, so the runner need not travel to the block at (9, 9).
void collectDiamond(PlayWorld& w, PlayerController& r) {
  r.onTriggerEnter(w.colliderOf(w.block("Diamond", "Untagged", "Diamond", {9, 9, 0})));
}

TEST(ScoreCounters, TurnsAndDiamondsThenDeathThenANewAttempt) {
  PlayWorld w;
  PlayerController* r = &w.spawnRunner();
  eng::Object& arrow = w.block("Arrow", "Untagged", "Number", {0, 1.5f, 0}, 0, {0.5f, 2.0f});
  for (int i = 0; i < 4; ++i) w.tap();
  for (int i = 0; i < 3; ++i) collectDiamond(w, *r);
  // At 10 a diamond, the amount the last check shows, three diamonds give 30 and the four taps the
  // other 160.
  EXPECT_EQ(w.scoreLabel(), "190");
  EXPECT_EQ(w.score->_score, 190);

  r->onTriggerEnter(w.colliderOf(w.block("Dead", "Untagged", "Hazard", {9, 9, 0}, 0, {1, 1}, false)));
  w.frame();
  EXPECT_EQ(w.score->_score, 0);
  EXPECT_EQ(w.scoreLabel(), "190") << "the death leaves the label";

  // The next runner's first diamond starts the score over.
  arrow.setActive(false);
  // r still points at the runner that died, so it has to be reassigned before the next trigger is
  // sent.
  r = &w.spawnRunner({0, -5, 0});
  collectDiamond(w, *r);
  // 10 rather than 200: the sum restarts from the zeroed field, not from the 190 still on the
  // label.
  EXPECT_EQ(w.scoreLabel(), "10");
}

TEST(ScoreCounters, ResetShowsZeroEvenWhenTheScoreIsZero) {
  PlayWorld w;
  w.frame();
  w.score->AddScore(70);
  // Writing the field directly leaves the label at 70, so a reset that skipped its label update
  // for a score already at 0 would fail below.
  w.score->_score = 0;  // as a death leaves it
  EXPECT_EQ(w.scoreLabel(), "70");
  EXPECT_EQ(w.score->ResetScore(), 0);
  EXPECT_EQ(w.scoreLabel(), "0");
  EXPECT_EQ(w.score->_score, 0);
}

TEST(ScoreCounters, BankedDiamondsShowOnFirstActivationAndOnRequestOnly) {
  {
    PlayWorld w;
    w.frame();
    EXPECT_EQ(w.totalLabel(), "0");
  }
  PlayWorld w;
  // Stored before the first frame, because the label takes its value on first activation.
  w.engine->store().setInt(keys::DiamondTotal, 57);
  w.frame();
  EXPECT_EQ(w.totalLabel(), "57");
  // A finish banks more without touching the label.
  w.engine->store().setInt(keys::DiamondTotal, 1250);
  // Several frames pass to rule out a per-frame refresh.
  w.frames(3);
  EXPECT_EQ(w.totalLabel(), "57");
  w.score->GetTextDiamond();
  EXPECT_EQ(w.totalLabel(), "1250");
}

}  // namespace
