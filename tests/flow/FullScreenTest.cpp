// The options screen's full-screen switch, on the headless display.
#include <gtest/gtest.h>

#include <vector>

#include "app/GameTypes.h"
#include "engine/Engine.h"
#include "engine/HeadlessDisplay.h"
#include "flow/FullScreen.h"
#include "support/TestEngine.h"

namespace {

TEST(FullScreenTest, TwiceComesBackToTheWindowFoundAtCreation) {
  auto engine = tapway::test::makeEngine();
  tapway::registerFlowTypes(engine->types());
  eng::HeadlessDisplay& display = engine->headlessDisplay();
  // The size has to be set before the component is added, because it records the window size
  // during addComponent, with no frame run in between.
  display.resize({540, 960});
  engine->newEmptyScene();
  auto* fs = engine->scene().addComponent<tapway::FullScreen>(*engine->scene().createObject("FullScreen"));
  EXPECT_EQ(fs->_defWidth, 540);
  EXPECT_EQ(fs->_defHeight, 960);
  // Differs from 540 x 960 so that the last size check can tell the size recorded at creation from
  // the size just before the switch.
  display.resize({600, 1000});  // the player drags the window bigger meanwhile
  fs->ChangeFullScreen();
  EXPECT_TRUE(display.fullScreen());
  EXPECT_EQ(display.size(), display.desktop());
  fs->ChangeFullScreen();
  EXPECT_FALSE(display.fullScreen());
  EXPECT_EQ(display.size(), (eng::ScreenSize{540, 960}));
  using R = eng::HeadlessDisplay::Request;
  // Exactly one request per switch, in order; the test's own resize calls do not appear in the
  // list.
  EXPECT_EQ(display.requests(), (std::vector<R>{{true, display.desktop()}, {false, {540, 960}}}));
}

}  // namespace
