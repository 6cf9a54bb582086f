// The generated content (tools/gen_assets.sh) as the game meets it: every
// template, sprite, animation controller and level text under assets/ loads
// through the engine with all the game's component types registered, and
// the Game scene, the runner and the camera rig are wired the way the code
// that drives them expects.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "camera/ChangeColorCamera.h"
#include "camera/FollowCamera.h"
#include "camera/RotationCamera.h"
#include "content/ContentWorld.h"
#include "core/SceneContract.h"
#include "engine/Layers.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "levels/LevelData.h"
#include "player/PlayerController.h"
#include "player/ScoreManager.h"
#include "services/SoundManager.h"
#include "support/GameFlow.h"
#include "support/TestEngine.h"

namespace tapway {
namespace {

namespace fs = std::filesystem;
namespace n = names;
using eng::Object;

// Resource paths ("Prefabs/Blocks/Ground") of the .json files under a folder
// of assets/, in a fixed order.
std::vector<std::string> resourcesUnder(const std::string& folder) {
  std::vector<std::string> out;
  const fs::path root = test::assetsDir();
  for (const auto& entry : fs::recursive_directory_iterator(root / folder)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".json") continue;
    fs::path rel = fs::relative(entry.path(), root);
    rel.replace_extension();
    out.push_back(rel.generic_string());
  }
  std::sort(out.begin(), out.end());
  return out;
}

TEST(ContentFiles, EveryTemplateSpriteControllerAndLevelTextLoads) {
  auto e = test::makeContentEngine();
  e->newEmptyScene();
  struct Kind {
    std::string folder;
    std::size_t atLeast;  // guards against the folder being empty or misnamed
    std::function<void(const std::string&)> load;
  };
  const std::vector<Kind> kinds = {
      {"Prefabs", 20, [&](const std::string& p) { e->resources().get<eng::ObjectDef>(p); }},
      {"Sprites", 20, [&](const std::string& p) { e->resources().get<eng::Sprite>(p); }},
      {"Animations", 3, [&](const std::string& p) { e->resources().get<eng::AnimatorController>(p); }},
      {"Levels", 2, [&](const std::string& p) { LevelData::fromJson(*e->resources().text(p)); }},
  };
  std::vector<std::string> failures;
  for (const Kind& k : kinds) {
    const auto paths = resourcesUnder(k.folder);
    EXPECT_GE(paths.size(), k.atLeast) << k.folder;
    for (const std::string& p : paths) {
      try {
        k.load(p);
      } catch (const std::exception& ex) {
        failures.push_back(p + ": " + ex.what());
      }
    }
  }
  EXPECT_TRUE(failures.empty()) << ::testing::PrintToString(failures);
}

class GameSceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    e = test::makeContentEngine();
    e->loadSceneNow(std::string(n::kSceneGame));
  }
  // Level 1 from its map entry; the runner stands on its start block.
  void enterLevel1() { ASSERT_TRUE(test::enterLevel(*e, 1)); }
  void frames(int n) {
    for (int i = 0; i < n; ++i) e->frame(1.0 / 60);
  }
  Object& find(const std::string& path) {
    Object* o = e->scene().findPathAny(path);
    if (!o) throw std::runtime_error("no object " + path);
    return *o;
  }
  std::unique_ptr<eng::Engine> e;
};

TEST_F(GameSceneTest, CameraCarriesTheRigFollowAndSchemeOnOneObject) {
  frames(2);
  eng::Camera* cam = eng::Camera::main(e->scene());
  ASSERT_NE(cam, nullptr);
  Object& camObj = cam->object();
  // The rig turns the view by turning the very object the follow camera
  // moves, so the two never write the same transform field.
  auto* rig = camObj.getComponent<RotationCamera>();
  ASSERT_NE(rig, nullptr);
  EXPECT_EQ(&rig->mainCamera->object(), &camObj);
  EXPECT_EQ(&rig->_animCam->object(), &camObj);
  ASSERT_NE(camObj.getComponent<FollowCamera>(), nullptr);
  EXPECT_EQ(camObj.getComponent<FollowCamera>()->offset.z, 0) << "a z offset walks the camera along z every step";

  auto* scheme = camObj.getComponent<ChangeColorCamera>();
  ASSERT_NE(scheme, nullptr);
  EXPECT_GE(scheme->color.size(), 10u);
  EXPECT_GE(scheme->daGiac.size(), 7u);
  ASSERT_EQ(scheme->BG.size(), 2u);
  // The scheme reshapes every sprite it collected; the snail background
  // must not be among them or it would turn into a polygon.
  Object& normal = *scheme->BG[0];
  Object& snail = *scheme->BG[1];
  ASSERT_FALSE(scheme->sprites.empty());
  for (const auto& s : scheme->sprites) EXPECT_EQ(s->object().parent(), &normal) << s->object().path();

  scheme->SwitchColor(8);
  EXPECT_TRUE(snail.activeInHierarchy());
  EXPECT_FALSE(normal.activeInHierarchy());
  auto* snailArt = snail.getComponent<eng::SpriteRenderer>();
  ASSERT_NE(snailArt, nullptr);
  for (const auto& poly : scheme->daGiac) EXPECT_NE(snailArt->sprite(), poly);
}

TEST_F(GameSceneTest, HudStartsAtLevelOnesDiamondsAndTheSoundToggleWorks) {
  auto* score = ScoreManager::_instance.get();
  ASSERT_NE(score, nullptr);
  ASSERT_TRUE(score->_scoreText && score->diamondText && score->totalDiamondText);
  const std::string label = score->diamondText->text();
  enterLevel1();
  Object* diamonds = e->scene().findPathAny("/Level1/Diamond");
  ASSERT_NE(diamonds, nullptr);
  EXPECT_EQ(label, "0/" + std::to_string(diamonds->children().size()));

  Object& off = find("/Canvas/SoundOff");
  Object& on = find("/Canvas/SoundOn");
  ASSERT_TRUE(off.activeInHierarchy());
  ASSERT_FALSE(on.activeInHierarchy());
  off.getComponent<eng::Button>()->press();
  EXPECT_FALSE(off.activeInHierarchy());
  EXPECT_TRUE(on.activeInHierarchy());
  on.getComponent<eng::Button>()->press();
  EXPECT_TRUE(off.activeInHierarchy());
}

TEST_F(GameSceneTest, RunnerCastsAheadAndItsAnimationsCarryTheNamesItPlays) {
  enterLevel1();
  PlayerController* p = PlayerController::_instance.get();
  ASSERT_NE(p, nullptr);
  Object& runner = p->object();
  EXPECT_EQ(runner.tag(), n::kTagPlayer);

  eng::LayerMask expected;
  for (std::string_view l : {n::kLayerNumber, n::kLayerJump, n::kLayerGround})
    expected.bits |= 1u << e->layers().find(l);
  EXPECT_EQ(p->LayerMask.bits, expected.bits);
  // Both casts start at the centre; the ahead cast ends in front of the
  // runner along its heading (up at the start), beyond the jump cast. The
  // runner's own turn of about 2 degrees (the heading rule adds the step
  // time to its rotation) moves the ends a little sideways.
  const eng::Vec3 c = runner.position();
  const eng::Vec3 from = p->startTransform->position();
  const eng::Vec3 ahead = p->endCast->position();
  const eng::Vec3 air = p->startTransform1->position();
  EXPECT_NEAR(from.x - c.x, 0, 1e-4);
  EXPECT_NEAR(from.y - c.y, 0, 1e-4);
  EXPECT_NEAR(ahead.x - c.x, 0, 0.05);
  EXPECT_GT(ahead.y - c.y, air.y - c.y);
  EXPECT_GT(air.y - c.y, 0.3f);
  EXPECT_GE(p->jump.size(), PlayerController::kJumpClipsNeeded);
  EXPECT_FALSE(p->DeadSound.empty());

  ASSERT_TRUE(p->Anim);
  eng::Animator& anim = *p->Anim;
  EXPECT_TRUE(anim.hasState(p->animStateStr));
  EXPECT_TRUE(anim.hasState(p->_animState2));
  const eng::AnimatorController& ctl = *anim.controller();
  ASSERT_GE(ctl.findParameter(n::kRunnerBoolChange), 0);
  EXPECT_EQ(ctl.parameters[static_cast<std::size_t>(ctl.findParameter(n::kRunnerBoolChange))].type,
            eng::AnimParameter::Type::Bool);
  // Each jump trigger leads from any state into the state whose tag the
  // look-ahead waits for: "Fly" into "Fly1", "Fly2" into "Fly2" and so on.
  const std::string_view triggers[] = {n::kRunnerTriggerFly, n::kRunnerTriggerFly2, n::kRunnerTriggerFly3,
                                       n::kRunnerTriggerFly4};
  for (int variant = 1; variant <= 4; ++variant) {
    const std::string_view trigger = triggers[variant - 1];
    const std::string tag = std::string(n::kRunnerJumpTagPrefix) + std::to_string(variant);
    const int param = ctl.findParameter(trigger);
    ASSERT_GE(param, 0) << trigger;
    bool found = false;
    for (const auto& t : ctl.transitions) {
      if (t.from != eng::AnimTransition::kAny || !t.hasTrigger) continue;
      for (const auto& cond : t.conditions)
        if (cond.parameter == param) found = ctl.states[static_cast<std::size_t>(t.to)].tag == tag;
    }
    EXPECT_TRUE(found) << trigger << " does not lead into a state tagged " << tag;
  }
}

TEST_F(GameSceneTest, CameraRigTurnsTheViewBothWaysAndBack) {
  frames(2);
  eng::Animator& rig = *RotationCamera::_instance->_animCam;
  Object& cam = rig.object();
  struct Case {
    std::string_view bool_;
    std::string_view state;
    float angle;  // the camera's z once turned
  };
  // "Right" shows a corridor heading right running up the screen, "Left"
  // one heading left: the camera turns the opposite way to the world.
  for (const Case& c :
       {Case{n::kRigBoolRight, n::kRigStateRotation, 270}, Case{n::kRigBoolLeft, n::kRigStateLeft, 90}}) {
    SCOPED_TRACE(std::string(c.bool_));
    rig.setBool(c.bool_, true);
    frames(60);
    EXPECT_EQ(rig.currentState().name, c.state);
    EXPECT_NEAR(cam.eulerAngles().z, c.angle, 0.01);
    rig.setBool(c.bool_, false);
    frames(60);
    EXPECT_EQ(rig.currentState().name, n::kRigStateIdle);
    const float z = cam.eulerAngles().z;
    EXPECT_NEAR(std::min(z, 360 - z), 0, 0.01);
  }
}

}  // namespace
}  // namespace tapway
