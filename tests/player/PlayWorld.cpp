/*
 * Builds a small play scene from JSON text held in code, so that the runner can be tested against
 * real engine components. The constructor makes the engine, registers the component types,
 * instantiates the scene and then fills the public pointers, throwing if a part is missing. The
 * runner is not part of that scene: cloneRunner makes one from a template and points runner at it,
 * and spawnRunner also runs a frame. Blocks are added in code around it, and the label methods
 * read back the text on the canvas.
 */
#include "player/PlayWorld.h"

#include <stdexcept>

#include "app/GameTypes.h"
#include "camera/ChangeColorCamera.h"
#include "camera/FollowCamera.h"
#include "camera/RotationCamera.h"
#include "engine/DataLoader.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/render/Sprite.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/ui/Graphic.h"
#include "player/PlayerController.h"
#include "player/ScoreManager.h"
#include "services/SoundManager.h"
#include "support/SoundManagerJson.h"
#include "support/TestEngine.h"

namespace tapway::test {
namespace {

// The runner's controller: a run loop, two turn states, and one jump state
// per variant (tagged "Fly1" to "Fly4", entered by "Fly" to "Fly4").
const char* kRunnerController = R"({
  "parameters": [{"name": "Fly", "type": "trigger"}, {"name": "Fly2", "type": "trigger"},
                 {"name": "Fly3", "type": "trigger"}, {"name": "Fly4", "type": "trigger"},
                 {"name": "Change", "type": "bool"}],
  "defaultState": "Run",
  "states": [
    {"name": "Run", "loop": true, "clip": {"length": 1}},
    {"name": "Turn", "clip": {"length": 0.2}},
    {"name": "TurnFast", "clip": {"length": 0.2}},
    {"name": "Jump1", "tag": "Fly1", "clip": {"length": 0.5}},
    {"name": "Jump2", "tag": "Fly2", "clip": {"length": 0.5}},
    {"name": "Jump3", "tag": "Fly3", "clip": {"length": 0.5}},
    {"name": "Jump4", "tag": "Fly4", "clip": {"length": 0.5}}
  ],
  "transitions": [
    {"from": "Any", "to": "Jump1", "conditions": [{"parameter": "Fly"}]},
    {"from": "Any", "to": "Jump2", "conditions": [{"parameter": "Fly2"}]},
    {"from": "Any", "to": "Jump3", "conditions": [{"parameter": "Fly3"}]},
    {"from": "Any", "to": "Jump4", "conditions": [{"parameter": "Fly4"}]},
    {"from": "Turn", "to": "Run", "exitTime": 1},
    {"from": "TurnFast", "to": "Run", "exitTime": 1},
    {"from": "Jump1", "to": "Run", "exitTime": 1},
    {"from": "Jump2", "to": "Run", "exitTime": 1},
    {"from": "Jump3", "to": "Run", "exitTime": 1},
    {"from": "Jump4", "to": "Run", "exitTime": 1}
  ]
})";

// The camera rig: "Right" turns into "Rotation", "Left" into "Left".
const char* kRigController = R"({
  "parameters": [{"name": "Right", "type": "bool"}, {"name": "Left", "type": "bool"}],
  "defaultState": "Idle",
  "states": [
    {"name": "Idle", "loop": true, "clip": {"length": 1}},
    {"name": "Rotation", "loop": true, "clip": {"length": 0.5}},
    {"name": "Left", "loop": true, "clip": {"length": 0.5}}
  ],
  "transitions": [
    {"from": "Idle", "to": "Rotation", "conditions": [{"parameter": "Right", "equals": true}]},
    {"from": "Rotation", "to": "Idle", "conditions": [{"parameter": "Right", "equals": false}]},
    {"from": "Idle", "to": "Left", "conditions": [{"parameter": "Left", "equals": true}]},
    {"from": "Left", "to": "Idle", "conditions": [{"parameter": "Left", "equals": false}]}
  ]
})";

// Ten scheme colours, each told apart by its red channel (i / 10).
std::string schemeColours() {
  std::string s = "[";
  // The comma goes before each entry but the first, as JSON allows none at the end. std::to_string
  // writes six decimals, so i = 3 gives [0.300000, 0.5, 0.5, 1].
  for (int i = 0; i < 10; ++i) s += (i ? ", " : "") + std::string("[") + std::to_string(i / 10.0) + ", 0.5, 0.5, 1]";
  return s + "]";
}

// Two pieces are spliced into the literal text. The colour list completes the ChangeColorCamera
// entry, and kSoundManagerObjects follows the comma after Flow, so it must hold bare object
// entries without a list's brackets. It also has to supply the "Sound" object that the constructor
// looks up.
std::string sceneJson() {
  return R"({"name": "Play", "objects": [
  {"name": "Rig", "components": [{"type": "Animator"}], "children": [
    {"name": "MainCamera", "components": [
      {"type": "Camera", "orthographicSize": 4.2},
      {"type": "RotationCamera", "mainCamera": "MainCamera", "_animCam": "."},
      {"type": "FollowCamera", "smoothing": 15},
      {"type": "ChangeColorCamera", "panelColorOver": "/Overlay", "BG": ["/BgNormal", "/BgSnail"],
       "scaleObj": "/Map", "scaleSnail": "/MapSnail",
       "Zoom2": 4.2, "color": )" +
         schemeColours() + R"(}],
     "children": [{"name": "Decor", "components": [{"type": "SpriteRenderer"}]}]}]},
  {"name": "Overlay", "components": [{"type": "Image"}]},
  {"name": "BgNormal"},
  {"name": "BgSnail"},
  {"name": "Map"},
  {"name": "MapSnail"},
  {"name": "Canvas", "children": [
    {"name": "Score", "components": [{"type": "Text", "text": "-"}]},
    {"name": "Diamonds", "components": [{"type": "Text", "text": "-"}]},
    {"name": "Total", "components": [{"type": "Text", "text": "-"}]}]},
  {"name": "Scores", "components": [
    {"type": "ScoreManager", "_scoreText": "/Canvas/Score", "diamondText": "/Canvas/Diamonds",
     "totalDiamondText": "/Canvas/Total"}]},
  {"name": "Flow", "active": false, "components": [
    {"type": "GameManager"}, {"type": "LevelManager"}, {"type": "UIManager"}]},)" +
         std::string(test::kSoundManagerObjects) + "]}";
}

// The PlayerController fields refer to the children Start, Ahead and JumpEnd by name, so a renamed
// child needs its field changed too. Turn and TurnFast are states of kRunnerController, which the
// template does not mention: cloneRunner sets it on the Animator.
const char* kRunnerTemplate = R"({
  "name": "Runner", "tag": "Player", "layer": "Player",
  "components": [
    {"type": "BoxCollider2D", "size": [0.4, 0.4], "isTrigger": true},
    {"type": "Rigidbody2D"},
    {"type": "Animator"},
    {"type": "AudioSource"},
    {"type": "PlayerController", "SpeedUp": 2.2,
     "DeadSound": ["Sounds/dead0", "Sounds/dead1", "Sounds/dead2"], "FinishWin": "Sounds/finishWin",
     "startTransform": "Start", "startTransform1": "JumpEnd", "endCast": "Ahead",
     "LayerMask": ["Number", "Jump", "Ground"], "_rb": ".",
     "jump": ["Sounds/jump0", "Sounds/jump1", "Sounds/jump2", "Sounds/jump3"],
     "animStateStr": "Turn", "_animState2": "TurnFast"}],
  "children": [
    {"name": "Start", "position": [0, 0]},
    {"name": "Ahead", "position": [0, 0.8]},
    {"name": "JumpEnd", "position": [0, 0.8]}]
})";

// Parses anew on each call, so worlds and clones do not share one controller object.
std::shared_ptr<const eng::AnimatorController> controller(const char* text, const std::string& name) {
  return std::make_shared<const eng::AnimatorController>(eng::parseAnimatorController(text, name));
}

// Fills the sprite fields that the JSON leaves unset, daGiac and the runner's GreenArrow, with a
// shape described in text.
std::shared_ptr<const eng::Sprite> square() {
  return eng::parseSprite(R"({"shapes": [{"rect": [-0.5, -0.5, 1, 1]}]})", "Test/Square", nullptr, "Test/Square");
}

// A null object and a missing component end in the same exception, so the result of find can be
// passed in unchecked. A mistyped path then fails with the name of the part instead of a null
// dereference.
template <class T>
T& need(eng::Object* o, const char* what) {
  T* c = o ? o->getComponent<T>() : nullptr;
  if (!c) throw std::logic_error(std::string("play scene: no ") + what);
  return *c;
}

}  // namespace

PlayWorld::PlayWorld(std::uint64_t seed) {
  engine = makeEngine(assetsDir(), seed);
  // The scene's JSON names its components as strings, so their types have to be registered before
  // it is parsed and instantiated below.
  registerPlayerTypes(engine->types());
  registerServicesTypes(engine->types());
  registerCameraTypes(engine->types());
  // The managers the runner's rules reach, without their screens; their
  // object is inactive so that they only register (no map build, no
  // per-frame requests).
  registerLevelsTypes(engine->types());
  registerFlowTypes(engine->types());
  auto def = eng::DataLoader(*engine).parseScene(sceneJson(), "Test/Play.json");
  // The definition is instantiated into the engine's current scene, so the empty one has to be
  // opened first.
  engine->newEmptyScene("Play");
  engine->scene().instantiateScene(*def);

  eng::Scene& s = engine->scene();
  // The pointers filled from here on do not own anything: they refer to components of this scene
  // and are good only as long as it is.
  eng::Object* cam = s.find("Rig/MainCamera");
  rig = &need<RotationCamera>(cam, "RotationCamera");
  colour = &need<ChangeColorCamera>(cam, "ChangeColorCamera");
  follow = &need<FollowCamera>(cam, "FollowCamera");
  camera = &need<eng::Camera>(cam, "Camera");
  rigAnim = &need<eng::Animator>(s.find("Rig"), "rig Animator");
  // The JSON gives the rig a bare Animator; its states and the Right and Left parameters come from
  // this controller.
  rigAnim->setController(controller(kRigController, "Test/Rig"));
  colour->daGiac.assign(7, square());
  score = &need<ScoreManager>(s.find("Scores"), "ScoreManager");
  sound = &need<SoundManager>(s.find("Sound"), "SoundManager");
  effects = &need<eng::AudioSource>(s.find("Sound"), "effects AudioSource");
}

PlayWorld::~PlayWorld() = default;

// Returns a copy, so a test can alter the text and pass its own variant to spawnRunner or
// cloneRunner.
std::string PlayWorld::runnerTemplate() { return kRunnerTemplate; }

PlayerController& PlayWorld::spawnRunner(eng::Vec3 at, const std::string& templateText) {
  cloneRunner(at, templateText);
  // Run only after cloneRunner has set the controller and GreenArrow, so the first activation
  // already finds both.
  frame();
  return *runner;
}

// A template passed in must have an Animator and a PlayerController, or need throws. A second call
// moves runner to the new clone, but nothing here destroys the earlier one, which stays in the
// scene.
PlayerController& PlayWorld::cloneRunner(eng::Vec3 at, const std::string& templateText) {
  auto def = eng::DataLoader(*engine).parseTemplate(templateText, "Test/Runner.json");
  eng::Object* o = engine->scene().instantiate(*def, at);
  need<eng::Animator>(o, "runner Animator").setController(controller(kRunnerController, "Test/Runner"));
  runner = &need<PlayerController>(o, "PlayerController");
  runner->GreenArrow = square();
  return *runner;
}

eng::Object& PlayWorld::block(const std::string& name, const std::string& tag, const std::string& layer, eng::Vec3 at,
                              float zDegrees, eng::Vec2 size, bool trigger, eng::Object* parent) {
  eng::Scene& s = engine->scene();
  eng::Object* o = s.createObject(name, parent);
  o->setTag(tag);
  if (!layer.empty()) {
    const int l = engine->layers().find(layer);
    // A negative result means that no layer has this name. Throwing here stops a misspelt layer
    // from reaching setLayer, where a test could fail far from the cause.
    if (l < 0) throw std::logic_error("no layer " + layer);
    o->setLayer(l);
  }
  o->setPosition(at);
  // Turns the block within the play plane: at 90 degrees a block of size 0.5 by 1 lies on its
  // side.
  o->setEulerAngles({0, 0, zDegrees});
  s.addComponent<eng::SpriteRenderer>(*o);
  // No Rigidbody2D is added beside the collider, which is what keeps the block static.
  auto* box = s.addComponent<eng::BoxCollider2D>(*o);
  box->setSize(size);
  box->setTrigger(trigger);
  return *o;
}

// Works for any object, not just those made by block, and throws if it has no box collider.
eng::BoxCollider2D& PlayWorld::colliderOf(eng::Object& o) { return need<eng::BoxCollider2D>(&o, "BoxCollider2D"); }

// Reads the canvas text rather than a counter in ScoreManager, so tests check what is displayed.
// The scene starts the label as "-", which stays until something writes to it.
std::string PlayWorld::scoreLabel() const {
  return need<eng::Text>(engine->scene().find("Canvas/Score"), "score Text").text();
}
// Looked up on each call, unlike the components kept as pointers, and a missing label throws
// through need.
std::string PlayWorld::diamondLabel() const {
  return need<eng::Text>(engine->scene().find("Canvas/Diamonds"), "diamond Text").text();
}
// This label also starts as "-", so a test can tell a total that was never written from a written
// 0.
std::string PlayWorld::totalLabel() const {
  return need<eng::Text>(engine->scene().find("Canvas/Total"), "total Text").text();
}

}  // namespace tapway::test
