// Reduced motion changes what the camera shows and nothing else: the bot
// plays the same stretch of levels with the view turns (16, 20, 22) and the
// close-up (18) with the option off and on, and the store and the runner
// end the same, while the turns and the zooms are cuts with it on.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <variant>

#include "app/autoplay/Autoplayer.h"
#include "camera/RotationCamera.h"
#include "core/Prefs.h"
#include "engine/Engine.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"
#include "support/StoreDump.h"

namespace tapway {
namespace {

struct PlayedRun {
  std::string store;      // every key=value
  std::string runner;     // final position, or "gone"
  int turningFrames = 0;  // frames that showed the view part-way through a turn
  int easingFrames = 0;   // frames whose camera size moved only part of the way
  int levelsFinished = 0;
  bool optionKept = false;  // the option's key still reads as it was set
};

// Every key but the option's own.
std::string dump(const eng::Store& s) { return test::dumpStore(s, {keys::OptReduceMotion}, 9); }

// Degrees from the nearest quarter turn.
float offQuarter(float degrees) {
  const float r = std::fmod(std::fabs(degrees), 90.0f);
  return std::min(r, 90.0f - r);
}

PlayedRun play(bool reduceMotion) {
  constexpr int kFirstLevel = 16;
  auto e = test::gameScene([&](eng::Store& s) {
    s.setInt(keys::ValueMaxLevel, 40);
    s.setInt(keys::HelpPanel, 1);
    if (reduceMotion) s.setInt(keys::OptReduceMotion, 1);
  });
  EXPECT_TRUE(test::enterLevel(*e, kFirstLevel));
  Autoplayer bot;
  PlayedRun run;
  eng::Camera& cam = *RotationCamera::_instance->mainCamera;
  float lastSize = cam.orthographicSize();
  for (int f = 0; f < 60 * 150 && PlayerController::_instance; ++f) {
    if (bot.shouldTap(*e)) e->input().tap();
    test::frames(*e, 1);
    if (offQuarter(cam.object().eulerAngles().z) > 1.0f) ++run.turningFrames;
    const float size = cam.orthographicSize();
    // A cut moves the whole way in a frame and then holds; an ease keeps
    // moving by small steps.
    if (std::fabs(size - lastSize) > 1e-4f && std::fabs(size - lastSize) < 0.02f) ++run.easingFrames;
    lastSize = size;
  }
  run.levelsFinished = e->store().getInt(keys::ValuePlayLevel) - (kFirstLevel - 1);
  run.store = dump(e->store());
  run.optionKept = readReduceMotion(e->store()) == reduceMotion;
  if (PlayerController* p = PlayerController::_instance.get()) {
    std::ostringstream s;
    s.precision(9);
    s << p->object().position().x << "," << p->object().position().y;
    run.runner = s.str();
  } else {
    run.runner = "gone";
  }
  return run;
}

TEST(ReduceMotion, TheSameRunEndsInTheSameStoreAndPlaceWithTurnsAndZoomsCut) {
  const PlayedRun off = play(false);
  const PlayedRun on = play(true);
  ASSERT_GE(off.levelsFinished, 3) << "the stretch reaches past the turns and the close-up";
  EXPECT_GT(off.turningFrames, 0);
  EXPECT_GT(off.easingFrames, 0);
  EXPECT_EQ(on.turningFrames, 0);
  EXPECT_EQ(on.easingFrames, 0);
  EXPECT_EQ(on.levelsFinished, off.levelsFinished);
  EXPECT_EQ(on.runner, off.runner);
  EXPECT_EQ(on.store, off.store);
  EXPECT_TRUE(off.optionKept);
  EXPECT_TRUE(on.optionKept);
}

}  // namespace
}  // namespace tapway
