#include "camera/ChangeColorCamera.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>

#include "camera/FollowCamera.h"
#include "camera/RotationCamera.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/anim/Animator.h"
#include "engine/render/Camera.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "player/PlayerController.h"

namespace tapway {

eng::Ref<ChangeColorCamera> ChangeColorCamera::_instance;

namespace {

enum class Backgrounds { Keep, NormalOn, SnailOn, NormalAfterSnailOff };

// One scheme entry. Colour and polygon -1 leave them as they are.
struct SchemeEntry {
  bool blockedBySnail;
  int colour;
  int polygon;
  Backgrounds backgrounds;
  std::optional<bool> mauTimSpeed;
  std::optional<bool> snailColor;
  std::optional<bool> giamToc;
  bool pacedByLevel;                 // the pacing table of this entry applies
  std::optional<float> runnerSpeed;  // the purple entry starts every level at the base speed
  std::optional<float> rigSpeed;     // the snail entry plays the rig at normal speed
};

constexpr std::array<SchemeEntry, ChangeColorCamera::kEntryCount> kScheme{{
    {true, 0, 0, Backgrounds::NormalOn, false, false, {}, true, {}, {}},
    {true, 1, 1, Backgrounds::NormalOn, false, false, {}, true, {}, {}},
    {true, 2, 2, Backgrounds::NormalOn, false, false, {}, true, {}, {}},
    {true, 3, 3, Backgrounds::NormalOn, false, false, {}, true, {}, {}},
    {true, 4, 4, Backgrounds::NormalOn, true, false, {}, false, PlayerController::kBaseSpeed, {}},
    {true, 5, 5, Backgrounds::NormalOn, false, false, {}, true, {}, {}},
    {true, 6, 6, Backgrounds::NormalOn, false, false, {}, true, {}, {}},
    // The finish: only starts the slow-down.
    {true, -1, -1, Backgrounds::Keep, false, {}, true, false, {}, {}},
    // The snail continue.
    {false, 8, -1, Backgrounds::SnailOn, false, true, {}, false, {}, 1.0f},
    // Back on the level map: colour 9 with the polygon of entry 1.
    {false, 9, 1, Backgrounds::NormalAfterSnailOff, {}, {}, {}, false, {}, {}},
}};

// What an entry leaves for a range of level indexes (level number - 1).
// Values left out stay as they were.
struct Pacing {
  int entry;
  int firstIndex;
  int lastIndex;
  std::optional<float> runnerSpeed;  // PlayerController::SpeedUp
  std::optional<float> runnerAnim;   // speed of the runner's animator
  std::optional<float> rigAnim;      // speed of the camera rig's animator
  std::optional<bool> change;        // the runner's animation bool "Change"
  std::optional<float> smoothing;    // FollowCamera::smoothing
};

constexpr int kAndAbove = std::numeric_limits<int>::max();

constexpr std::array<Pacing, 18> kPacing{{
    {0, 2, 2, 2.5f, 1.22f, {}, false, {}},
    {0, 9, 15, 2.7f, 1.2f, {}, false, {}},
    {0, 16, 22, 2.7f, 1.2f, {}, true, 15.0f},
    {0, 23, kAndAbove, 3.1f, 1.8f, {}, true, 14.0f},
    {1, 3, 3, 2.2f, 1.14f, {}, false, {}},
    {1, 10, 16, 2.5f, 1.1f, 0.9f, false, {}},
    {1, 17, kAndAbove, 3.0f, 1.4f, 0.885f, true, {}},
    {2, 11, 15, 2.6f, 1.2f, 0.7f, {}, {}},
    {2, 16, kAndAbove, 3.0f, 1.4f, 0.885f, true, {}},
    {3, 4, 4, 2.2f, 1.1f, {}, false, {}},
    {3, 12, 18, 2.5f, 1.2f, 0.8f, false, {}},
    {3, 19, kAndAbove, 3.0f, 1.4f, 0.885f, true, {}},
    {5, 1, 1, 2.0f, 1.1f, {}, false, {}},
    {5, 7, 7, 2.2f, 1.0f, {}, false, {}},
    {5, 14, 20, 2.5f, 1.0f, 0.7f, false, {}},
    {5, 21, kAndAbove, 3.0f, 1.4f, 0.885f, true, {}},
    {6, 8, 21, 2.3f, 0.7f, 1.0f, false, {}},
    {6, 22, kAndAbove, 3.0f, 1.4f, 0.885f, true, {}},
}};

// The purple scheme speeds the runner up towards this, slowly.
constexpr float kPurpleRushSpeed = 3.2f;

// Map overview: the camera shows the whole map at size 18 and comes back to
// 10 in 0.3 s; the map markers grow to 4 x 4 while it is out.
constexpr float kOverviewSize = 18;
constexpr float kOverviewBackSize = 10;
constexpr float kOverviewOutRate = 0.5f;  // progress per second
constexpr float kOverviewBackSeconds = 0.3f;
constexpr eng::Vec3 kOverviewScale{4, 4, 1};
constexpr eng::Vec3 kNormalScale{1, 1, 1};

// The level-start zoom sets elapsed to this, so an overview started right
// after it scales its markers 1 % of the way per frame.
constexpr float kElapsedAfterLevelStart = 0.01f;

eng::Animator* liveRunnerAnimator() {
  PlayerController* runner = PlayerController::_instance.get();
  return runner ? runner->Anim.get() : nullptr;
}

}  // namespace

void ChangeColorCamera::awake() {
  if (!_instance) _instance = this;
  SnailColor = false;
}

void ChangeColorCamera::start() {
  bg(0).setActive(true);
  bg(1).setActive(false);
  std::vector<eng::SpriteRenderer*> found;
  object().getComponentsInChildren<eng::SpriteRenderer>(found);
  sprites.assign(found.begin(), found.end());
  _camera = getComponent<eng::Camera>();
  mainCamera().setOrthographic(true);
  colourBlind_ = engine().store().getInt(kColourBlindKey, 0) == 1;
  showColourBlindOption();
  // The scene starts the HUD bar and the background on colours of the plain
  // set; before any scheme entry is applied (levels 1 to 15 have no
  // marker) they are shown in the set in force.
  followSetInForce();
}

eng::Camera& ChangeColorCamera::mainCamera() const {
  eng::Camera* camera = eng::Camera::main(engine().scene());
  if (!camera)
    throw eng::MissingReference("ChangeColorCamera on " + object().path() + ": the scene has no main camera");
  return *camera;
}

eng::Object& ChangeColorCamera::bg(std::size_t i) const {
  if (i >= BG.size() || !BG[i])
    throw eng::MissingReference("ChangeColorCamera on " + object().path() + ": field BG[" + std::to_string(i) +
                                "] is missing (needs the normal and the snail background)");
  return *BG[i];
}

void ChangeColorCamera::SwitchColor(int colorStr) {
  // The index one past the table wraps round to the first scheme.
  const int k = colorStr == static_cast<int>(color.size()) ? 0 : colorStr;
  if (k < 0 || k >= kEntryCount) return;
  // The whole entry is applied once per decoration, as the scene expects.
  for (std::size_t i = 0; i < sprites.size(); ++i) applyEntry(k, i);
}

void ChangeColorCamera::applyEntry(int k, std::size_t spriteIndex) {
  const SchemeEntry& e = kScheme[static_cast<std::size_t>(k)];
  if (e.blockedBySnail && SnailColor) return;

  if (e.colour >= 0) {
    if (static_cast<std::size_t>(e.colour) >= color.size())
      throw std::out_of_range("ChangeColorCamera on " + object().path() + ": field color has " +
                              std::to_string(color.size()) + " colours, entry " + std::to_string(k) + " needs colour " +
                              std::to_string(e.colour));
    applyColour(palette()[static_cast<std::size_t>(e.colour)]);
  }
  if (e.polygon >= 0) {
    if (static_cast<std::size_t>(e.polygon) >= daGiac.size())
      throw std::out_of_range("ChangeColorCamera on " + object().path() + ": field daGiac has " +
                              std::to_string(daGiac.size()) + " sprites, entry " + std::to_string(k) +
                              " needs sprite " + std::to_string(e.polygon));
    // A destroyed decoration only matters to the entries that give it a
    // sprite; it stops this call here, after the colour.
    eng::SpriteRenderer* s = sprites[spriteIndex].get();
    if (!s)
      throw eng::MissingReference("ChangeColorCamera on " + object().path() + ": sprites[" +
                                  std::to_string(spriteIndex) + "] was destroyed");
    s->setSprite(daGiac[static_cast<std::size_t>(e.polygon)]);
  }
  switch (e.backgrounds) {
    case Backgrounds::Keep: break;
    case Backgrounds::NormalOn:
      bg(0).setActive(true);
      bg(1).setActive(false);
      break;
    case Backgrounds::SnailOn:
      bg(0).setActive(false);
      bg(1).setActive(true);
      break;
    case Backgrounds::NormalAfterSnailOff:
      bg(1).setActive(false);
      bg(0).setActive(true);
      break;
  }
  if (e.mauTimSpeed) mauTimSpeed = *e.mauTimSpeed;
  if (e.snailColor) SnailColor = *e.snailColor;
  if (e.giamToc) GiamToc = *e.giamToc;

  if (e.runnerSpeed)
    if (PlayerController* runner = PlayerController::_instance.get()) runner->SpeedUp = *e.runnerSpeed;
  if (e.rigSpeed) RotationCamera::_instance->_animCam->setSpeed(*e.rigSpeed);
  if (e.pacedByLevel) applyPacing(k);
}

// The colour-blind table only when it holds every entry `color` does.
const std::vector<eng::Color>& ChangeColorCamera::palette() const {
  return colourBlind_ && colorBlind.size() >= color.size() ? colorBlind : color;
}

void ChangeColorCamera::applyColour(const eng::Color& c) {
  eng::Image* panel = panelColorOver ? panelColorOver->getComponent<eng::Image>() : nullptr;
  if (!panel)
    throw eng::MissingReference("ChangeColorCamera on " + object().path() + ": field panelColorOver has no UI Image");
  panel->setColor(c);
  _camera->setBackgroundColor(c);
}

void ChangeColorCamera::ToggleColourBlind() {
  colourBlind_ = !colourBlind_;
  eng::Store& store = engine().store();
  store.setInt(kColourBlindKey, colourBlind_ ? 1 : 0);
  store.save();
  showColourBlindOption();
  followSetInForce();
  // Blocks already built, and the runner's highlight, change back or over
  // at once.
  for (eng::Object* root : engine().scene().findAllWithTag(names::kTagLevel)) recolour(*root);
  if (PlayerController* runner = PlayerController::_instance.get()) recolourRunner(*runner);
}

void ChangeColorCamera::followSetInForce() {
  const std::vector<eng::Color>& to = palette();
  const std::vector<eng::Color>& from = &to == &color ? colorBlind : color;
  // A colour of the other set becomes the same entry of this one; any other
  // colour is left as it is.
  auto inForce = [&](eng::Color c) {
    for (std::size_t i = 0; i < std::min(from.size(), to.size()); ++i)
      if (from[i] == c) return to[i];
    return c;
  };
  if (eng::Image* panel = panelColorOver ? panelColorOver->getComponent<eng::Image>() : nullptr)
    panel->setColor(inForce(panel->color()));
  if (eng::Camera* cam = _camera.get()) cam->setBackgroundColor(inForce(cam->backgroundColor()));
}

void ChangeColorCamera::showColourBlindOption() {
  if (eng::Text* t = colourBlindLabel.get())
    t->setText(colourBlind_ ? "Colour-blind colours: on" : "Colour-blind colours: off");
}

// The sprite of the colours in force for `s`, or null when `s` is not one
// the option swaps.
const std::shared_ptr<const eng::Sprite>* ChangeColorCamera::swapped(
    const std::shared_ptr<const eng::Sprite>& s) const {
  const auto& from = colourBlind_ ? plainSprites : colourBlindSprites;
  const auto& to = colourBlind_ ? colourBlindSprites : plainSprites;
  for (std::size_t i = 0; i < std::min(from.size(), to.size()); ++i)
    if (s && s == from[i]) return &to[i];
  return nullptr;
}

void ChangeColorCamera::recolour(eng::Object& placed) {
  std::vector<eng::SpriteRenderer*> renderers;
  placed.getComponentsInChildren<eng::SpriteRenderer>(renderers, true);
  for (eng::SpriteRenderer* r : renderers)
    if (auto* s = swapped(r->sprite())) r->setSprite(*s);
}

void ChangeColorCamera::recolourRunner(PlayerController& runner) {
  if (auto* s = swapped(runner.GreenArrow)) runner.GreenArrow = *s;
}

void ChangeColorCamera::applyPacing(int k) {
  eng::Animator* runnerAnim = liveRunnerAnimator();
  if (!runnerAnim) return;
  PlayerController& runner = *PlayerController::_instance;
  const int levelIndex = engine().store().getInt(keys::ValuePlayLevel, 0);
  for (const Pacing& p : kPacing) {
    if (p.entry != k || levelIndex < p.firstIndex || levelIndex > p.lastIndex) continue;
    if (p.runnerSpeed) runner.SpeedUp = *p.runnerSpeed;
    if (p.runnerAnim) runnerAnim->setSpeed(*p.runnerAnim);
    if (p.rigAnim) RotationCamera::_instance->_animCam->setSpeed(*p.rigAnim);
    if (p.change) runnerAnim->setBool(names::kRunnerBoolChange, *p.change);
    if (p.smoothing) FollowCamera::_instance->smoothing = *p.smoothing;
  }
}

void ChangeColorCamera::update() {
  const float dt = engine().time().deltaTime;
  // Reduced motion: every size and scale below lands on its end at once;
  // the timers and flags run as they always do.
  const bool cut = readReduceMotion(engine().store());
  const auto ease = [cut](auto from, auto to, float t) { return eng::Lerp(from, to, cut ? 1.0f : t); };

  // Game-over zoom, or else the level-start zoom.
  if (transition) {
    eng::Camera& main = mainCamera();
    Zoom1 = main.orthographicSize();
    // A zero duration in the scene ends the zoom at once rather than
    // dividing by zero (0 / 0 in a paused frame would make the size NaN).
    elapsed += duration != 0 ? dt / duration : 1.0f;
    main.setOrthographicSize(ease(Zoom1, Zoom2, elapsed));
    timeZoomIn = 0;
    zoomIn = false;
  } else if (zoomIn) {
    eng::Camera& main = mainCamera();
    elapsed = kElapsedAfterLevelStart;
    transition = false;
    timeZoomIn += dt;
    ZoomIn1 = main.orthographicSize();
    ZoomIn2 = kLevelStartSize;
    // From one second on the size is the end size exactly: a + (b - a) x 1
    // can miss b by a rounding step when the last frame starts far away.
    main.setOrthographicSize(timeZoomIn >= 1 ? ZoomIn2 : ease(ZoomIn1, ZoomIn2, timeZoomIn));
    base::log::debug("this is when zoomIn");
  }

  if (isZoomOut) {
    eng::Camera& main = mainCamera();
    timeMapout += dt * kOverviewOutRate;
    main.setOrthographicSize(ease(main.orthographicSize(), kOverviewSize, timeMapout));
    scaleObj->setLocalScale(ease(scaleObj->localScale(), kOverviewScale, elapsed));
    scaleSnail->setLocalScale(ease(scaleObj->localScale(), kOverviewScale, elapsed));
    // No flag placed yet: the overview goes on without one.
    Flag = engine().scene().findWithTag(names::kTagFlag);
    if (Flag) Flag->setLocalScale(ease(Flag->localScale(), kOverviewScale, elapsed));
    base::log::debug("this is when zoomOut");
  }

  if (isZoomIn) {
    eng::Camera& main = mainCamera();
    timeMapIn += dt / kOverviewBackSeconds;
    main.setOrthographicSize(ease(kOverviewSize, kOverviewBackSize, timeMapIn));
    scaleObj->setLocalScale(ease(scaleObj->localScale(), kNormalScale, elapsed));
    Flag = engine().scene().findWithTag(names::kTagFlag);
    if (Flag) Flag->setLocalScale(ease(Flag->localScale(), kNormalScale, elapsed));
    base::log::debug("this is when is_Zoom_In");
  }

  if (mauTimSpeed) {
    if (eng::Animator* runnerAnim = liveRunnerAnimator()) {
      PlayerController& runner = *PlayerController::_instance;
      _camera->setOrthographicSize(ease(_camera->orthographicSize(), 6.0f, dt * 0.22f));
      // Recomputed from 1 each frame, not accumulated: about 1 + 4 x dt.
      RotationCamera::_instance->_animCam->setSpeed(eng::Lerp(1.0f, 3.0f, 2 * dt));
      runnerAnim->setSpeed(eng::Lerp(runnerAnim->speed(), 1.9f, dt * 0.9f));
      runnerAnim->setBool(names::kRunnerBoolChange, true);
      runner.SpeedUp = eng::Lerp(runner.SpeedUp, kPurpleRushSpeed, dt * 0.05f);
      base::log::debug("this is when mauTimSpeed");
      if (base::log::enabled(base::LogLevel::Debug)) base::log::debug("SpeedUp " + std::to_string(runner.SpeedUp));
    }
  }

  if (SnailColor) {
    mauTimSpeed = false;
    _camera->setOrthographicSize(ease(_camera->orthographicSize(), 5.5f, dt * 0.8f));
    scaleSnail->setLocalScale(ease(scaleObj->localScale(), kOverviewScale, dt * 0.4f));
  }

  if (GiamToc) {
    // The runner may already be gone (stopped on the finish); nothing to slow.
    if (PlayerController* runner = PlayerController::_instance.get()) {
      runner->SpeedUp = eng::Lerp(runner->SpeedUp, PlayerController::kStopSpeed, dt * 3);
      base::log::debug("this is when Giamtoc");
    }
  }
}

void ChangeColorCamera::describe(eng::TypeBuilder<ChangeColorCamera>& b) {
  b.field("panelColorOver", &ChangeColorCamera::panelColorOver);
  b.field("Zoom1", &ChangeColorCamera::Zoom1);
  b.field("Zoom2", &ChangeColorCamera::Zoom2);
  b.field("scaleObj", &ChangeColorCamera::scaleObj);
  b.field("scaleSnail", &ChangeColorCamera::scaleSnail);
  b.field("ZoomIn1", &ChangeColorCamera::ZoomIn1);
  b.field("ZoomIn2", &ChangeColorCamera::ZoomIn2);
  b.field("duration", &ChangeColorCamera::duration);
  b.field("elapsed", &ChangeColorCamera::elapsed);
  b.field("timeZoomIn", &ChangeColorCamera::timeZoomIn);
  b.field("transition", &ChangeColorCamera::transition);
  b.field("GiamToc", &ChangeColorCamera::GiamToc);
  b.field("zoomIn", &ChangeColorCamera::zoomIn);
  b.field("color", &ChangeColorCamera::color);
  b.field("isZoomOut", &ChangeColorCamera::isZoomOut);
  b.field("isZoomIn", &ChangeColorCamera::isZoomIn);
  b.field("daGiac", &ChangeColorCamera::daGiac);
  b.field("timeMapout", &ChangeColorCamera::timeMapout);
  b.field("timeMapIn", &ChangeColorCamera::timeMapIn);
  b.field("BG", &ChangeColorCamera::BG);
  b.field("Flag", &ChangeColorCamera::Flag);
  b.field("mauTimSpeed", &ChangeColorCamera::mauTimSpeed);
  b.field("SnailColor", &ChangeColorCamera::SnailColor);
  b.field("colorBlind", &ChangeColorCamera::colorBlind);
  b.field("plainSprites", &ChangeColorCamera::plainSprites);
  b.field("colourBlindSprites", &ChangeColorCamera::colourBlindSprites);
  b.field("colourBlindLabel", &ChangeColorCamera::colourBlindLabel);
  b.op("SwitchColor", &ChangeColorCamera::SwitchColor);
  b.op("ToggleColourBlind", &ChangeColorCamera::ToggleColourBlind);
}

}  // namespace tapway
