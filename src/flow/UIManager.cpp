#include "flow/UIManager.h"

#include <string>

#include "camera/ChangeColorCamera.h"
#include "camera/FollowCamera.h"
#include "camera/RotationCamera.h"
#include "characters/CharacterManager.h"
#include "characters/Shop.h"
#include "core/Prefs.h"
#include "core/Saturating.h"
#include "core/SceneContract.h"
#include "core/VectorCodec.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/TemplateField.h"
#include "engine/anim/Animator.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Camera.h"
#include "engine/store/Store.h"
#include "engine/ui/Button.h"
#include "engine/ui/Graphic.h"
#include "flow/ScrollSnapRect.h"
#include "levels/GameManager.h"
#include "levels/LevelManager.h"
#include "levels/LevelRange.h"
#include "player/PlayerController.h"
#include "player/ScoreManager.h"
#include "services/AdsManager.h"
#include "services/SoundManager.h"

namespace tapway {

eng::Ref<UIManager> UIManager::_instance;

namespace {

void setInteractable(const eng::Ref<eng::Button>& b, bool on) {
  if (eng::Button* button = b.get()) button->setInteractable(on);
}

// Engines name a clone "<template>(Clone)"; runners carry their template's
// name, so every occurrence goes.
void stripCloneSuffix(eng::Object& o) {
  std::string name = o.name();
  const std::string suffix(names::kCloneSuffix);
  for (auto at = name.find(suffix); at != std::string::npos; at = name.find(suffix)) name.erase(at, suffix.size());
  o.setName(std::move(name));
}

}  // namespace

void UIManager::awake() {
  if (!_instance) _instance = this;
}

void UIManager::start() {
  showState(0, false);
  showState(1, false);
  showState(2, false);
  setInteractable(resetBt, false);
  eng::setShown(loading, false);
  if (eng::Object* panel = GameOverShownPanel.get()) _animGameOver = panel->getComponent<eng::Animator>();
  eng::setShown(GameOverShownPanel, false);
  if (buttonArray.size() < kButtonsNeeded)
    base::log::error(object().path() + ": UIManager.buttonArray: needs " + std::to_string(kButtonsNeeded) +
                    " buttons, has " + std::to_string(buttonArray.size()));
}

void UIManager::showState(std::size_t i, bool on) {
  if (i < stateGameOVer.size()) eng::setShown(stateGameOVer[i], on);
}

void UIManager::showButtons(bool on) {
  for (auto& b : buttonArray) eng::setShown(b, on);
}

void UIManager::UpdateText(int value) {
  // A level number out of range (read from a damaged store, or the one
  // after the last) names the nearest level.
  const int level = LevelRange::clampNumber(engine(), value);
  if (eng::Text* t = levelText.get()) t->setText(std::to_string(level) + "/" + std::to_string(kPlannedLevels));
}

// --- Level start. ---

eng::Task UIManager::findObject() {
  co_await eng::WaitSeconds{0.1f};
  FollowCamera::_instance->isFollow = true;
  eng::Store& store = engine().store();
  if (store.getInt(keys::CheckFlag) == 1) {
    ++CountFlag;
    if (FlagDead) object().scene().instantiate(*FlagDead, readVector3(store, keys::PosFlag), eng::Quat::identity());
  }
  isCheckGetPositionFlag = true;
  eng::Object* startBlock = object().scene().findWithTag(names::kTagLevelUp);
  if (!startBlock) {
    // The level could not be built (its data is missing or broken; the
    // loader said why). A player left on an empty field could only quit:
    // back to the map instead.
    base::log::error("level start: no start block tagged \"LevelUp\"; back to the level map");
    if (LevelManager* levels = LevelManager::_instance.get()) levels->LoadMapLevel();
    co_return;
  }
  eng::Vec3 centre = startBlock->position();
  if (auto* col = startBlock->getComponent<eng::Collider2D>()) centre = col->bounds().center;
  pos = centre - eng::Vec3{0, kSpawnBelowCentre, 0};
  RandomOrNoRandom();
  pos.z -= kCameraDepth;
  if (eng::Camera* cam = RotationCamera::_instance->mainCamera.get()) cam->object().setPosition(pos);
}

// --- Which runner. ---

void UIManager::RandomOrNoRandom() {
  eng::Store& store = engine().store();
  // A stored index out of range reads as the nearest level's: below 0 it is
  // the first level, whose runner is character 0, never no runner at all.
  const int playLevel = LevelRange::clampIndex(engine(), store.getInt(keys::ValuePlayLevel));
  if (store.getInt(keys::Check) >= 2 && playLevel >= 1) {
    CheckRandomSpawn = true;
    SpawnPlayerResetButton(pos);
  }
  if (store.getInt(keys::Check) == 1 && playLevel >= 1) {
    Checked = true;
    SpawnPlayer(pos);
  }
  if (playLevel == 0) {
    Checked = false;
    CheckRandomSpawn = false;
    if (CharacterManager* roster = CharacterManager::_instance.get()) {
      roster->CheckRandom = false;
      roster->checkFace = false;
    }
    playerSpwan = engine().resources().get<eng::ObjectDef>(names::characterTemplate(0));
    SpawnPlayer(pos);
  }
  // No character has ever been picked ("Check" missing or 0: a store from
  // before the character choice existed). Without this no runner would
  // appear on any level but the first; the scene's own template is played.
  if (store.getInt(keys::Check) <= 0 && playLevel >= 1) SpawnPlayer(pos);
}

void UIManager::SpawnPlayer(eng::Vec3 col) {
  if (Checked) {
    eng::Store& store = engine().store();
    for (int i = 0; i <= 5; ++i) {
      if (store.getInt(keys::Check) >= 2 && store.getInt(keys::Choosed(i)) == 1)
        if (CharacterManager* roster = CharacterManager::_instance.get()) {
          roster->CheckRandom = true;
          roster->RandomChar();
        }
      if (store.getInt(keys::Check) == 1 && store.getInt(keys::Choosed(i)) == 1 && CharacterManager::isOpen(store, i)) {
        try {
          playerSpwan = engine().resources().get<eng::ObjectDef>(names::characterTemplate(i));
        } catch (const eng::DataError& e) {
          // The template of the scene (the last one the choice set) stays.
          base::log::error(std::string("character ") + std::to_string(i) + ": " + e.what());
        }
      }
    }
    Checked = false;
  }
  if (playerSpwan) cloneRunner(*playerSpwan, col);
}

void UIManager::SpawnPlayerResetButton(eng::Vec3 col) {
  if (!CheckRandomSpawn) return;
  Checked = false;
  // A stored draw that is no open character (a damaged store) plays
  // character 0.
  eng::Store& store = engine().store();
  int drawn = store.getInt(keys::RandomNumber);
  if (!CharacterManager::isOpen(store, drawn)) drawn = 0;
  try {
    playerSpawnRandom = engine().resources().get<eng::ObjectDef>(names::characterTemplate(drawn));
  } catch (const eng::DataError& e) {
    base::log::error(std::string("random character ") + std::to_string(drawn) + ": " + e.what());
    return;
  }
  cloneRunner(*playerSpawnRandom, col);
}

void UIManager::cloneRunner(const eng::ObjectDef& def, eng::Vec3 at) {
  stripCloneSuffix(*object().scene().instantiate(def, at, eng::Quat::identity()));
}

// --- Game over. ---

void UIManager::GameOverShow() {
  ScoreManager::_instance->GetTextDiamond();
  FollowCamera::_instance->isFollow = false;
  setInteractable(ZoomBT, true);
  startTask(SetActiveButton());
  ChangeColorCamera& colour = *ChangeColorCamera::_instance;
  colour.isZoomIn = false;
  colour.isZoomOut = false;
  startTask(ShowGameOver());
}

eng::Task UIManager::SetActiveButton() {
  co_await eng::WaitSeconds{1.0f};
  setInteractable(resetBt, true);
}

eng::Task UIManager::ShowGameOver() {
  co_await eng::WaitSeconds{0.4f};
  // One panel at a time: a death while the level-complete panel is up, or
  // in a replay that hands back to it, brings no game-over panel over it.
  if (const LevelManager* levels = LevelManager::_instance.get()) {
    const eng::Object* complete = levels->LevelComplete.get();
    if (complete && (complete->activeSelf() || replayReturnsTo.get() == complete)) co_return;
  }
  ChangeColorCamera::_instance->transition = true;
  if (!GameOverShownPanel) co_return;
  if (SoundManager* sm = soundManager()) sm->playPlayerSound(sm->_birdRedDead, 0.8f);
  ++CountBigBannerShow;
  if (SoundManager* sm = soundManager()) sm->playPlayerSound(sm->GameOverShowClip, 0.8f);
  // The zoom button left with the last panel (see leavePanel).
  eng::setShown(zoomMap, true);
  eng::setShown(GameOverShownPanel, true);
}

// --- Play again. ---

void UIManager::PlayerAgain() {
  eng::setShown(loading, true);
  invoke(std::string(names::kOpReset), 0.95f);
  // Every second panel is followed by a full-screen advertisement request.
  if (CountBigBannerShow >= 2) {
    CountBigBannerShow = 0;
    if (AdsManager* ads = AdsManager::instance.get()) ads->Winner();
  }
}

void UIManager::Reset() {
  InstanceFlag();
  RandomOrNoRandom();
  if (PlayerController* runner = PlayerController::_instance.get()) runner->isClick = true;
  FollowCamera& follow = *FollowCamera::_instance;
  follow.isFollow = true;
  ChangeColorCamera& colour = *ChangeColorCamera::_instance;
  if (colour.BG.size() >= 2) {
    eng::setShown(colour.BG[0], true);
    eng::setShown(colour.BG[1], false);
  }
  if (CharacterManager* roster = CharacterManager::_instance.get()) roster->UpdateSelect();
  leavePanel();
  setInteractable(resetBt, false);
  setInteractable(ZoomBT, false);
  follow.isDead = true;
  startTask(IsSpawn());
  ScoreManager::_instance->ResetScore();
  GameManager& game = *GameManager::_instance;
  game.DesTroyer = true;
  game.DestroyerLevel();
  RotationCamera::_instance->resetRig(/*disarmTurns=*/false);
  if (_animGameOver) _animGameOver->setTrigger(names::kGameOverTrigger);
  startTask(SetActiveGameOver(timerDeactiveGameOver));
  eng::setShown(loading, false);
}

void UIManager::leavePanel() {
  // Play resumes now, and the panel stays up until it has left (its card and
  // dim go at once by its animation): the zoom button goes with them rather
  // than standing over play. The next panel brings it back.
  eng::setShown(zoomMap, false);
}

eng::Task UIManager::IsSpawn() {
  co_await eng::WaitSeconds{0.001f};
  GameManager::_instance->LoadLevelAgain(true);
  if (SoundManager* sm = soundManager()) sm->playPlayerSound(sm->_levelUp, 0);
}

eng::Task UIManager::SetActiveGameOver(float t) {
  co_await eng::WaitSeconds{t};
  eng::setShown(GameOverShownPanel, false);
}

// --- The progress flag at a restart. ---

void UIManager::InstanceFlag() {
  const int n = CountFlag;
  CountFlag = n + 1;
  if (n == 0 && isInstancePosFlag) {
    eng::Store& store = engine().store();
    writeVector3(store, keys::PosFlag, posSaveDiamond);
    if (FlagDead) object().scene().instantiate(*FlagDead, readVector3(store, keys::PosFlag), eng::Quat::identity());
  } else if (n + 1 >= 2) {
    isInstancePosFlag = false;
  }
}

// --- The look over the whole map. ---

void UIManager::ZoomMapGameOver() {
  // Out to the whole map, or back in to the panel: the two ways mirror each
  // other, apart from which of the camera's transition clocks restarts.
  const bool zoomOut = !isSHOW;
  isSHOW = zoomOut;
  ChangeColorCamera& colour = *ChangeColorCamera::_instance;
  if (zoomOut) {
    colour.SnailColor = false;
    colour.timeMapIn = 0;
  } else {
    colour.timeMapout = 0;
  }
  if (SoundManager* sm = soundManager()) sm->playPlayerSound(sm->_zoomMAp, 1);
  colour.isZoomOut = zoomOut;
  colour.isZoomIn = !zoomOut;
  if (_animGameOver) _animGameOver->setBool(names::kGameOverBoolZoomMap, zoomOut);
  startTask(SetActiveScoreImg(!zoomOut));
  showButtons(!zoomOut);
}

eng::Task UIManager::SetActiveScoreImg(bool b) {
  co_await eng::WaitSeconds{0.1f};
  eng::setShown(ScoreIMAGE, b);
}

// --- The character view (its choices are the roster's). ---

void UIManager::SelectCharacter() {
  showState(0, true);
  showState(1, false);
  showState(2, false);
  eng::setShown(ScoreIMAGE, false);
  if (_animGameOver) _animGameOver->setBool(names::kGameOverBoolCharacter, true);
  eng::setShown(zoomMap, false);
  startTask(DeativeGameOVer());
}

eng::Task UIManager::DeativeGameOVer() {
  co_await eng::WaitSeconds{0.4f};
  showButtons(false);
}

void UIManager::BackToMenuReset() {
  if (CharacterManager* roster = CharacterManager::_instance.get()) {
    // Random play: a new draw for the next restart.
    if (roster->CheckRandom) {
      roster->checkFace = false;
      roster->RandomChar();
    }
    // The player toggled a character: its face and the spawn follow.
    if (roster->checkFace) {
      CheckRandomSpawn = false;
      roster->CheckRandom = false;
      roster->CheckFace();
      roster->UpdateSelect();
    }
  }
  eng::setShown(ScoreIMAGE, true);
  if (_animGameOver) _animGameOver->setBool(names::kGameOverBoolCharacter, false);
  startTask(DeactiveFace());
  eng::setShown(zoomMap, true);
  showButtons(true);
}

eng::Task UIManager::DeactiveFace() {
  co_await eng::WaitSeconds{0.6f};
  showState(0, false);
}

// --- Snail continue. ---

void UIManager::GetSnail() {
  eng::Store& store = engine().store();
  const int held = store.getInt(keys::Snail);
  if (held >= 1) {
    // A press while a runner is in play (the panel still leaving after a
    // continue) would spend a second snail on a second runner.
    if (PlayerController::_instance) return;
    // Nor is a snail spent when no snail could be spawned for it.
    try {
      engine().resources().get<eng::ObjectDef>(std::string(names::kSnailTemplate));
    } catch (const eng::DataError& e) {
      base::log::error(std::string("snail continue: ") + e.what());
      return;
    }
    InstanceFlag();
    if (ScrollSnapRect* pages = ScrollSnapRect::_instance.get()) pages->CheckScroll = false;
    // Spent from the stored count, the one that is kept.
    const int left = addToCount(held, -1);
    store.setInt(keys::Snail, left);
    if (Shop* shop = Shop::_instance.get()) {
      shop->snailValue = left;
      if (eng::Text* t = shop->snailText.get()) t->setText(std::to_string(store.getInt(keys::Snail)));
      shop->UpdateVideoPorn();
    }
    GameManager& game = *GameManager::_instance;
    game.DesTroyer = true;
    game.DestroyerLevel();
    game.LoadLevelAgain(true);
    ChangeColorCamera& colour = *ChangeColorCamera::_instance;
    colour.SwitchColor(kSnailScheme);
    Checked = false;
    if (CharacterManager* roster = CharacterManager::_instance.get()) roster->CheckRandom = false;
    InStanceSnail(pos);
    leavePanel();
    setInteractable(ZoomBT, false);
    setInteractable(resetBt, false);
    FollowCamera::_instance->isDead = true;
    RotationCamera::_instance->resetRig(/*disarmTurns=*/true);
    if (_animGameOver) _animGameOver->setTrigger(names::kGameOverTrigger);
    startTask(SetActiveGameOver(timerDeactiveGameOver));
    return;
  }
  if (held < 0) return;
  // No snail: the offer, with only its back button left of the panel's.
  if (Shop* shop = Shop::_instance.get()) shop->RefreshDiamondOffer();
  showState(0, false);
  showState(1, true);
  showState(2, false);
  if (eng::Text* t = GameOverText.get()) t->object().setActive(false);
  eng::setShown(ScoreIMAGE, true);
  eng::setShown(zoomMap, false);
  if (_animGameOver) _animGameOver->setBool(names::kGameOverBoolSnail, true);
  showButtons(false);
  if (buttonArray.size() > kSnailOfferButton) eng::setShown(buttonArray[kSnailOfferButton], true);
}

void UIManager::BackToGameOverFromSnail() {
  if (Shop* shop = Shop::_instance.get()) shop->UpdateVideoPorn();
  eng::setShown(ScoreIMAGE, true);
  if (eng::Text* t = GameOverText.get()) t->object().setActive(true);
  if (_animGameOver) _animGameOver->setBool(names::kGameOverBoolSnail, false);
  startTask(DeactiveSnail());
  eng::setShown(zoomMap, true);
  setInteractable(ZoomBT, true);
  showButtons(true);
}

eng::Task UIManager::DeactiveSnail() {
  co_await eng::NextFrame{};
  showState(1, true);
}

void UIManager::InStanceSnail(eng::Vec3 col) {
  Checked = false;
  CheckRandomSpawn = false;
  playerSpawnSnail = engine().resources().get<eng::ObjectDef>(std::string(names::kSnailTemplate));
  cloneRunner(*playerSpawnSnail, col);
}

void UIManager::describe(eng::TypeBuilder<UIManager>& b) {
  b.field("timerDeactiveGameOver", &UIManager::timerDeactiveGameOver);
  b.field("GameOverShownPanel", &UIManager::GameOverShownPanel);
  b.field("isSHOW", &UIManager::isSHOW);
  b.field("playerSpwan", &UIManager::playerSpwan);
  b.field("playerSpawnRandom", &UIManager::playerSpawnRandom);
  b.field("playerSpawnSnail", &UIManager::playerSpawnSnail);
  b.field("levelText", &UIManager::levelText);
  b.field("resetBt", &UIManager::resetBt);
  b.field("ZoomBT", &UIManager::ZoomBT);
  b.field("ScoreIMAGE", &UIManager::ScoreIMAGE);
  b.field("zoomMap", &UIManager::zoomMap);
  b.field("buttonArray", &UIManager::buttonArray);
  b.field("GameOverText", &UIManager::GameOverText);
  b.field("stateGameOVer", &UIManager::stateGameOVer);
  b.field("FlagDead", &UIManager::FlagDead);
  b.field("posSaveDiamond", &UIManager::posSaveDiamond);
  b.field("isCheckGetPositionFlag", &UIManager::isCheckGetPositionFlag);
  b.field("CountBigBannerShow", &UIManager::CountBigBannerShow);
  b.field("loading", &UIManager::loading);
  b.field("pos", &UIManager::pos);
  b.field("isInstancePosFlag", &UIManager::isInstancePosFlag);
  b.field("Checked", &UIManager::Checked);
  b.field("CheckRandomSpawn", &UIManager::CheckRandomSpawn);
  b.field("CountFlag", &UIManager::CountFlag);
  b.op("PlayerAgain", &UIManager::PlayerAgain);
  b.op("ZoomMapGameOver", &UIManager::ZoomMapGameOver);
  b.op("SelectCharacter", &UIManager::SelectCharacter);
  b.op("BackToMenuReset", &UIManager::BackToMenuReset);
  b.op("Reset", &UIManager::Reset);
  b.op("UpdateText", &UIManager::UpdateText);
  // Snail continue.
  b.op("GetSnail", &UIManager::GetSnail);
  b.op("BackToGameOverFromSnail", &UIManager::BackToGameOverFromSnail);
}

}  // namespace tapway
