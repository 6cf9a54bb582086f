// The game's tap is one for every rule that acts on a tap: the runner's
// turns and jumps and the view's turns and close-up take the same tap, so
// a replay turns the view where its attempt did, whatever the player taps
// meanwhile.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "app/autoplay/Autoplayer.h"
#include "camera/ChangeColorCamera.h"
#include "camera/RotationCamera.h"
#include "content/ContentWorld.h"
#include "replay/ReplayFile.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/anim/Animator.h"
#include "replay/ReplayPlayer.h"
#include "replay/ReplayRecorder.h"
#include "levels/LevelLoader.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"

namespace tapway {
namespace {

// What the view does at a physics step of the runner: the rig's state and
// its turn bools, the armed turn and the level-start zoom.
std::string view() {
  const RotationCamera& rig = *RotationCamera::_instance;
  const eng::Animator& anim = *rig._animCam;
  return anim.currentState().name + (anim.getBool(names::kRigBoolRight) ? " R" : "") +
         (anim.getBool(names::kRigBoolLeft) ? " L" : "") + (rig.rayShoot ? " forward" : "") +
         (rig.rayShootNguoc ? " reverse" : "") + (ChangeColorCamera::_instance->zoomIn ? " zoomIn" : "");
}

// The first level whose colour markers arm a view turn; 0 when none does.
int firstLevelThatTurnsTheView() {
  auto e = test::makeContentEngine();
  e->newEmptyScene();
  LevelLoader* loader = e->scene().addComponent<LevelLoader>(*e->scene().createObject("LevelLoader"));
  for (int level = 1; e->resources().text(names::levelDataPath(names::levelString(level))); ++level) {
    loader->InitiateLevel(names::levelString(level));
    for (const std::string_view tag : {names::kTagPink, names::kTagViolet, names::kTagCamSam, names::kTagPinkBlur,
                                       names::kTagOrange, names::kTagBlueBlur})
      if (e->scene().findWithTag(tag)) return level;
  }
  return 0;
}

// The bot plays the first level that arms a view turn until the view has
// turned and turned back, then taps no more and the runner dies at the
// next corner. Played again with the player tapping every few frames, the
// view does at every step what it did in the attempt.
TEST(GameTap, AReplayTurnsTheViewAsItsAttemptDidWhateverThePlayerTaps) {
  const int level = firstLevelThatTurnsTheView();
  ASSERT_GT(level, 0) << "no level arms a view turn";
  base::log::setSink([](base::LogLevel, std::string_view) {});
  auto e = test::gameScene();
  ASSERT_TRUE(test::enterLevel(*e, level));
  const ReplayRecorder& recorder = *ReplayRecorder::_instance;
  std::map<std::uint32_t, std::string> attempt;
  Autoplayer bot;
  bool turned = false, back = false;
  for (int f = 0; f < 60 * 120 && PlayerController::_instance; ++f) {
    if (!back && bot.shouldTap(*e)) e->input().tap();
    test::frames(*e, 1);
    if (!PlayerController::_instance) break;
    const std::string v = view();
    attempt[recorder.steps()] = v;
    turned = turned || v.starts_with(names::kRigStateRotation) || v.starts_with(names::kRigStateLeft);
    back = back || (turned && v.starts_with(names::kRigStateIdle));
  }
  ASSERT_TRUE(turned && back) << "level " << level
                              << ": the view never turned and back; last: " << attempt.rbegin()->second;
  ASSERT_FALSE(PlayerController::_instance) << "the runner outlived two minutes";
  test::seconds(*e, 1.5);
  ASSERT_TRUE(recorder.lastAttempt());

  ReplayPlayer& player = *ReplayPlayer::_instance;
  ASSERT_TRUE(player.play(*recorder.lastAttempt(), "the last attempt"));
  std::map<std::uint32_t, std::string> replay;
  for (int f = 0; f < 60 * 180 && player.playing(); ++f) {
    if (f % 7 == 0) e->input().tap();
    test::frames(*e, 1);
    if (PlayerController::_instance) replay[recorder.steps()] = view();
  }
  ASSERT_FALSE(player.playing());
  int compared = 0;
  for (const auto& [step, seen] : attempt) {
    auto it = replay.find(step);
    if (it == replay.end()) continue;
    ASSERT_EQ(it->second, seen) << "at step " << step;
    ++compared;
  }
  EXPECT_GT(compared, static_cast<int>(attempt.size()) * 9 / 10) << "of " << attempt.size() << " steps";
  base::log::setSink({});
}

}  // namespace
}  // namespace tapway
