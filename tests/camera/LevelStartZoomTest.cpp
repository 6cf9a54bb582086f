// The level-start zoom on the real game scene: the camera eases from the
// far size to 4.32 as a level starts, the first level after the scene
// loads as much as one entered from the map later or restarted.
#include <gtest/gtest.h>

#include <string>

#include "camera/ChangeColorCamera.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/render/Camera.h"
#include "levels/LevelManager.h"
#include "player/PlayerController.h"
#include "support/GameFlow.h"

namespace tapway {
namespace {

float cameraSize(eng::Engine& e) { return eng::Camera::main(e.scene())->orthographicSize(); }

TEST(LevelStartZoom, EveryLevelStartEasesTheCameraIn) {
  base::log::setSink([](base::LogLevel, std::string_view) {});
  auto e = test::gameScene();
  struct Entry {
    const char* name;
    int level;
    bool backToMapFirst;
  };
  for (const Entry& entry : {Entry{"first level after the scene loads", 1, false},
                             Entry{"a level entered from the map after a death", 2, true}}) {
    SCOPED_TRACE(entry.name);
    if (entry.backToMapFirst) {
      ASSERT_TRUE(test::runUntilDead(*e));
      test::seconds(*e, 1.5);
      LevelManager::_instance->LoadMapLevel();
      test::frames(*e, 2);
    }
    ASSERT_TRUE(test::enterLevel(*e, entry.level));
    EXPECT_TRUE(ChangeColorCamera::_instance->zoomIn) << "at the runner's spawn";
    // A second of untapped running: the zoom has reached its end size.
    test::seconds(*e, 1.1);
    ASSERT_TRUE(PlayerController::_instance);
    EXPECT_FLOAT_EQ(cameraSize(*e), 4.32f);
  }
  base::log::setSink({});
}

}  // namespace
}  // namespace tapway
