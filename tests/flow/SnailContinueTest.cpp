// The snail continue on the game-over panel of the real game scene: a held
// snail is spent on a snail run from the level's start; with none the
// panel turns into the offer, and back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Object.h"
#include "engine/anim/Animator.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "flow/UIManager.h"
#include "player/CharacterSnail.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"

namespace tapway {
namespace {

// Ends in a slash so that a test only adds the child's name: SnailUse, pressed while a snail is
// held, or SnailGet, pressed with none.
const std::string kSlot3 = "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot3/";

// Level 1 entered holding `snails`, its runner dead and the panel open.
std::unique_ptr<eng::Engine> panelWith(int snails) {
  auto e = test::gameScene([&](eng::Store& s) {
    s.setInt(keys::HelpPanel, 1);
    s.setInt(keys::Snail, snails);
  });
  // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so don't
  // compile in a function that returns the engine. A failure here is recorded, but the calling
  // test still runs on.
  EXPECT_TRUE(test::enterLevel(*e, 1));
  EXPECT_TRUE(test::runUntilDead(*e));
  // The panel takes presses only some time after the death, so every caller gets it ready to be
  // pressed.
  test::seconds(*e, 1.05);
  return e;
}

TEST(SnailContinue, AHeldSnailIsSpentOnceOnASnailAtTheLevelStart) {
  // Two snails, so that spending one (2 to 1) differs from emptying the store, and a wrong second
  // spend would show as 0.
  auto e = panelWith(2);
  UIManager& ui = *UIManager::_instance;
  ASSERT_TRUE(test::press(*e, kSlot3 + "SnailUse"));
  EXPECT_EQ(e->store().getInt(keys::Snail), 1);
  PlayerController* snail = PlayerController::_instance.get();
  ASSERT_NE(snail, nullptr);
  EXPECT_EQ(snail->object().name(), "OcSen");
  eng::Object* start = e->scene().findWithTag(names::kTagLevelUp);
  ASSERT_NE(start, nullptr) << "the level was built again";
  // The snail stands half a unit below the centre of the start block's collider: with the centre
  // at y = 10, anything from 9.3 to 9.7 passes.
  EXPECT_NEAR(snail->object().position().y, start->getComponent<eng::Collider2D>()->bounds().center.y - 0.5f, 0.2f);
  // Exactly one level object: the rebuilt level replaces the old one instead of standing beside
  // it.
  EXPECT_EQ(e->scene().findAllWithTag(names::kTagLevel).size(), 1u);
  EXPECT_FALSE(ui.resetBt->interactable());
  // A second press while the panel leaves spends nothing more.
  test::press(*e, kSlot3 + "SnailUse");
  // The result of the second press is left unchecked; what counts is that neither the snail count
  // nor the number of players changes.
  EXPECT_EQ(e->store().getInt(keys::Snail), 1);
  EXPECT_EQ(e->scene().findAllWithTag(names::kTagPlayer).size(), 1u);
  // The wait is read from the panel's own timer, with a small margin, so it holds if that timer is
  // changed.
  test::seconds(*e, ui.timerDeactiveGameOver + 0.05);
  EXPECT_FALSE(ui.GameOverShownPanel->activeSelf());
}

TEST(SnailContinue, TheLastSnailSpentTurnsTheControlBackToItsEmptyLook) {
  auto e = panelWith(1);
  ASSERT_TRUE(test::press(*e, kSlot3 + "SnailUse"));
  EXPECT_EQ(e->store().getInt(keys::Snail), 0);
  EXPECT_TRUE(test::object(*e, kSlot3 + "SnailGet").activeSelf());
  EXPECT_FALSE(test::object(*e, kSlot3 + "SnailUse").activeSelf());
}

TEST(SnailContinue, WithNoSnailTheOfferLeavesOnlyItsWayBackAndBackRestoresThePanel) {
  auto e = panelWith(0);
  UIManager& ui = *UIManager::_instance;
  ASSERT_TRUE(test::press(*e, kSlot3 + "SnailGet"));
  // The dead runner has left the instance null, so a non-null one here would mean the press had
  // started a run.
  EXPECT_EQ(PlayerController::_instance.get(), nullptr) << "no snail without a snail";
  // The comparison is true for one index only, so the loop checks both that the offer's button
  // stays and that the others go.
  for (std::size_t i = 0; i < ui.buttonArray.size(); ++i)
    EXPECT_EQ(ui.buttonArray[i]->activeSelf(), i == UIManager::kSnailOfferButton) << "button " << i;
  EXPECT_TRUE(ui.stateGameOVer[1]->activeSelf());
  EXPECT_FALSE(ui.zoomMap->activeSelf());
  EXPECT_FALSE(ui.GameOverText->object().activeSelf());
  EXPECT_TRUE(ui._animGameOver->getBool(names::kGameOverBoolSnail));
  // The animator's flag is set by the press itself; the offer's panel is given some frames to
  // appear.
  test::frames(*e, 15);
  EXPECT_TRUE(test::object(*e, "/GameOverCanvas/GameOverPanel/Card/States/SnailOffer/Panel").activeInHierarchy());

  ASSERT_TRUE(test::press(*e, "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot7/Back"));
  for (auto& b : ui.buttonArray) EXPECT_TRUE(b->activeSelf());
  EXPECT_TRUE(ui.zoomMap->activeSelf());
  EXPECT_TRUE(ui.ZoomBT->interactable());
  EXPECT_TRUE(ui.GameOverText->object().activeSelf());
  EXPECT_FALSE(ui._animGameOver->getBool(names::kGameOverBoolSnail));
  test::seconds(*e, 0.3);
  EXPECT_FALSE(test::object(*e, "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot7/Back").activeSelf())
      << "the way back goes with the offer";
  EXPECT_FALSE(test::object(*e, "/GameOverCanvas/GameOverPanel/Card/States/SnailOffer/Panel").activeInHierarchy());
  ASSERT_TRUE(test::press(*e, "/GameOverCanvas/GameOverPanel/Card/Buttons/Slot0/Replay")) << "the panel works again";
}

}  // namespace
}  // namespace tapway
