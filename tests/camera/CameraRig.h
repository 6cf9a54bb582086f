#pragma once
// A headless game camera rig built from a template, as the game scene holds
// it: the rig (with its turn animator) and under it the main camera carrying
// the three camera components, two decorations and a hidden one, the
// overlay panel, the two backgrounds and the overview markers. A stand-in
// runner carries the real PlayerController; it is kept inactive so that its
// own rules stay out of the way, and the test sets its ahead-cast result.
// The level-start zoom is not armed (the scene opens with it armed for the
// first level), so that each test arms only what it looks at.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "app/GameTypes.h"
#include "camera/ChangeColorCamera.h"
#include "camera/FollowCamera.h"
#include "camera/RotationCamera.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/anim/Animator.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Graphic.h"
#include "player/PlayerController.h"
#include "support/TestEngine.h"

namespace tapway::test {

// Colour i of the scheme table: told apart by its red part.
inline eng::Color schemeColour(int i) { return {static_cast<float>(i) / 16, 0.5f, 0.25f, 1}; }

class CameraRigTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string sprite = R"({"shapes": [{"rect": [-0.5, -0.5, 1, 1]}]})";
    for (int i = 0; i < 7; ++i) assets.write("Sprites/P" + std::to_string(i) + ".json", sprite);
    assets.write("Sprites/Deco.json", sprite);
    assets.write("Animations/Rig.json", R"({
      "parameters": [{"name": "Right", "type": "bool"}, {"name": "Left", "type": "bool"}],
      "defaultState": "Idle",
      "states": [{"name": "Idle"}, {"name": "Rotation"}, {"name": "Left"}],
      "transitions": [
        {"from": "Idle", "to": "Rotation", "conditions": [{"parameter": "Right", "equals": true}]},
        {"from": "Idle", "to": "Left", "conditions": [{"parameter": "Left", "equals": true}]},
        {"from": "Rotation", "to": "Idle", "conditions": [{"parameter": "Right", "equals": false}]},
        {"from": "Left", "to": "Idle", "conditions": [{"parameter": "Left", "equals": false}]}]})");
    assets.write("Animations/Runner.json", R"({
      "parameters": [{"name": "Change", "type": "bool"}], "states": [{"name": "Run"}]})");
    std::string colours;
    for (int i = 0; i < colourCount(); ++i) {
      const eng::Color c = schemeColour(i);
      colours += (i ? ", [" : "[") + std::to_string(c.r) + ", 0.5, 0.25, 1]";
    }
    assets.write("Prefabs/Rig.json", R"({"name": "Rig",
      "components": [{"type": "Animator", "controller": "Animations/Rig"}],
      "children": [
        {"name": "Main Camera", "position": [0, 0, -10],
         "components": [
           {"type": "Camera", "orthographicSize": 4.2},
           {"type": "RotationCamera", "mainCamera": "Main Camera", "_animCam": "."},
           {"type": "FollowCamera", "smoothing": 7, "isFollow": true},
           {"type": "ChangeColorCamera", "zoomIn": false, "panelColorOver": "Panel", "scaleObj": "ScaleObj",
            "scaleSnail": "ScaleSnail", "BG": ["BG0", "BG1"], "Zoom2": 8, "color": [)" +
                                         colours + R"(],
            "daGiac": ["Sprites/P0", "Sprites/P1", "Sprites/P2", "Sprites/P3", "Sprites/P4", "Sprites/P5",
                       "Sprites/P6"]}],
         "children": [
           {"name": "Deco1", "components": [{"type": "SpriteRenderer", "sprite": "Sprites/Deco"}]},
           {"name": "Deco2", "components": [{"type": "SpriteRenderer", "sprite": "Sprites/Deco"}]},
           {"name": "Hidden", "active": false,
            "components": [{"type": "SpriteRenderer", "sprite": "Sprites/Deco"}]}]},
        {"name": "Panel", "components": [{"type": "Image"}]},
        {"name": "ScaleObj"}, {"name": "ScaleSnail"},
        {"name": "BG0", "active": false}, {"name": "BG1"}]})");

    // The runner's template lacks sounds on purpose; its complaints are not
    // what these tests look at.
    base::log::setSink([](base::LogLevel, std::string_view) {});
    engine = makeEngine(assets.path());
    registerPlayerTypes(engine->types());
    registerServicesTypes(engine->types());
    registerCameraTypes(engine->types());
    engine->newEmptyScene();
    auto& scene = engine->scene();
    rig = scene.instantiate(*engine->resources().get<eng::ObjectDef>("Prefabs/Rig"));
    cameraObject = rig->findChild("Main Camera");
    camera = cameraObject->getComponent<eng::Camera>();
    rotation = cameraObject->getComponent<RotationCamera>();
    follow = cameraObject->getComponent<FollowCamera>();
    colour = cameraObject->getComponent<ChangeColorCamera>();
    rigAnim = rig->getComponent<eng::Animator>();

    runnerObject = scene.createObject("Runner");
    runnerObject->setTag("Player");
    runnerObject->setActive(false);
    auto* anim = scene.addComponent<eng::Animator>(*runnerObject);
    anim->loadController("Animations/Runner");
    runner = scene.addComponent<PlayerController>(*runnerObject);
    runner->Anim = anim;
    frame();  // first activations
  }
  void TearDown() override { base::log::setSink({}); }

  virtual int colourCount() const { return 10; }

  void frame(double seconds = 1.0 / 60) { engine->frame(seconds); }
  void tapFrame() {
    engine->input().tap();
    frame();
  }
  // The runner's ahead cast hits an arrow block turned to `z` degrees.
  void aheadIsArrow(float z) {
    eng::Object* block = engine->scene().createObject("Arrow");
    block->setEulerAngles({0, 0, z});
    eng::RaycastHit hit;
    hit.collider = engine->scene().addComponent<eng::BoxCollider2D>(*block);
    runner->MoveMent = hit;
  }
  void aheadIsNothing() { runner->MoveMent.reset(); }

  TempDir assets{"camera"};
  std::unique_ptr<eng::Engine> engine;
  eng::Object* rig = nullptr;
  eng::Object* cameraObject = nullptr;
  eng::Camera* camera = nullptr;
  RotationCamera* rotation = nullptr;
  FollowCamera* follow = nullptr;
  ChangeColorCamera* colour = nullptr;
  eng::Animator* rigAnim = nullptr;
  eng::Object* runnerObject = nullptr;
  PlayerController* runner = nullptr;
};

}  // namespace tapway::test
