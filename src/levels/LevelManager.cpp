#include "levels/LevelManager.h"

#include <algorithm>
#include <string>

#include "camera/ChangeColorCamera.h"
#include "camera/RotationCamera.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "core/VectorCodec.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/anim/Animator.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "flow/MenuScripts.h"
#include "flow/ScrollSnapRect.h"
#include "flow/UIManager.h"
#include "levels/GameManager.h"
#include "levels/LevelLoader.h"
#include "levels/LevelRange.h"
#include "player/PlayerController.h"
#include "services/AdsManager.h"

namespace tapway {

eng::Ref<LevelManager> LevelManager::_instance;

namespace {

void setChildShown(eng::Object* parent, std::string_view child, bool on) {
  if (!parent) return;
  if (eng::Object* c = parent->findChild(child)) c->setActive(on);
}

// Shown on an entry whose level has no level data yet.
constexpr std::string_view kChildSoon = "Soon";

}  // namespace

void LevelManager::awake() {
  if (!_instance) _instance = this;
  eng::setShown(Canvas1, false);
  eng::setShown(Canvas2, true);
  GetCup();
}

void LevelManager::start() {
  hasData_.assign(Level.size(), false);
  // The levels run from 1 to the last without a gap, and the count is
  // found once: no file is looked up per entry on the frame the map opens.
  const int last = LevelRange::last(engine());
  for (std::size_t j = 0; j < Level.size(); ++j) {
    hasData_[j] = static_cast<int>(j) + 1 <= last;
    setChildShown(Level[j].get(), kChildSoon, !hasData_[j]);
  }
  GetLevel();
  eng::setShown(HelpPanel, false);
  eng::Store& store = engine().store();
  deactivePanelValue = store.getInt(keys::HelpPanel);
  if (store.getInt(keys::HelpPanel) == 1) eng::setShown(HelpPanel, false);
}

eng::Object* LevelManager::entry(int n) const {
  if (n < 1 || n > static_cast<int>(Level.size())) return nullptr;
  return Level[static_cast<std::size_t>(n - 1)].get();
}

bool LevelManager::hasLevelData(int n) const {
  return n >= 1 && n <= static_cast<int>(hasData_.size()) && hasData_[static_cast<std::size_t>(n - 1)];
}

int LevelManager::clampToEntries(int n) const { return std::clamp(n, 1, std::max(1, static_cast<int>(Level.size()))); }

void LevelManager::GetCup() {
  eng::Store& store = engine().store();
  const int max = LevelRange::clampNumber(engine(), store.getInt(keys::ValueMaxLevel));
  const int play = LevelRange::clampIndex(engine(), store.getInt(keys::ValuePlayLevel));
  if (max >= play + 1)
    eng::setShown(cupGot, true);
  else if (max < play)
    eng::setShown(cupGot, false);
}

void LevelManager::GetLevel() {
  eng::Store& store = engine().store();
  if (!store.hasKey(keys::ValueMaxLevel)) {
    store.setInt(keys::ValueMaxLevel, 1);
    store.setInt(keys::ValuePlayLevel, 0);
    // The labels of the highest level reached were written at creation,
    // before this first value existed.
    if (GameManager* game = GameManager::_instance.get()) game->UpdateText();
  }
  if (eng::Text* t = diamondText.get()) t->setText(std::to_string(store.getInt(keys::DiamondTotal)));
  ValueMaxLevel = store.getInt(keys::ValueMaxLevel);
  store.save();
  // The stored value may come from elsewhere (0, negative, or more levels
  // than this map has): the map shows what it holds and no further.
  const int reached = clampToEntries(ValueMaxLevel);
  setChildShown(entry(reached), names::kChildAvata, true);
  for (int n = 1; n <= reached; ++n) {
    eng::Object* e = entry(n);
    // A level without data stays locked whatever the store says.
    if (!hasLevelData(n)) continue;
    setChildShown(e, names::kChildKeyLevel, false);
    if (store.getString(keys::ItemsLevel(n)) == kItemsLevelTrue)
      if (eng::Object* button = e ? e->findChild(names::kChildButtonLevel) : nullptr)
        setChildShown(button, names::kChildKey, true);
  }
}

// --- Starting a level. ---

void LevelManager::Selectlevel(int levelIndex) {
  if (deactivePanelValue == 1)
    eng::setShown(HelpPanel, false);
  else
    startTask(ActiveHelpPanel());
  UIManager& ui = *UIManager::_instance;
  ui.UpdateText(levelIndex);
  ScrollSnapRect& pages = *ScrollSnapRect::_instance;
  pages.disableALl();
  pages.CheckScroll = false;
  startTask(DeactiveCanvas2());
  eng::setShown(Canvas1, true);
  base::log::debug("levelIndex value :" + std::to_string(levelIndex));
  eng::setShown(ui.GameOverShownPanel, false);
  startTask(loadScene(levelIndex));
  eng::Store& store = engine().store();
  store.setInt(keys::ValuePlayLevel, levelIndex - 1);
  store.save();
  ui.startTask(ui.findObject());
  base::log::debug("Banner in SelectLevel");
  // Within the first 3 s of a run there is no controller yet: no banner.
  if (AdsManager* ads = AdsManager::instance.get()) ads->Showbanner();
}

void LevelManager::SelectlevelMax() {
  // The level the button names: the highest reached, read in range.
  eng::Store& store = engine().store();
  const int level = LevelRange::clampNumber(engine(), store.getInt(keys::ValueMaxLevel));
  ScrollSnapRect& pages = *ScrollSnapRect::_instance;
  pages.disableALl();
  UIManager& ui = *UIManager::_instance;
  ui.UpdateText(level);
  if (deactivePanelValue == 1)
    eng::setShown(HelpPanel, false);
  else
    startTask(ActiveHelpPanel());
  pages.CheckScroll = false;
  startTask(DeactiveCanvas2());
  eng::setShown(Canvas1, true);
  startTask(LoadMaxLevel(level));
  // Stored as an entry's press stores it: the index left by the last finish
  // or selection may name another level (a quit just after a finish leaves
  // the next level's index with the highest level not yet raised), and the
  // runner's character and pace are chosen by it.
  store.setInt(keys::ValuePlayLevel, level - 1);
  store.save();
  ui.startTask(ui.findObject());
  if (AdsManager* ads = AdsManager::instance.get()) ads->Showbanner();
}

eng::Task LevelManager::ActiveHelpPanel() {
  co_await eng::WaitSeconds{0.3f};
  eng::setShown(HelpPanel, true);
  engine().time().timeScale = 0;
  co_await eng::WaitSeconds{0.2f};
  if (PlayerController* runner = PlayerController::_instance.get()) runner->isClick = true;
}

eng::Task LevelManager::DeactiveCanvas2() {
  co_await eng::WaitSeconds{0.05f};
  eng::setShown(Canvas2, false);
}

eng::Task LevelManager::loadScene(int index) {
  co_await eng::WaitSeconds{0.1f};
  LevelLoader::_instance->InitiateLevel(names::levelString(index));
}

eng::Task LevelManager::LoadMaxLevel(int index) {
  co_await eng::WaitSeconds{0.1f};
  // The level the press named (the highest reached, read in range: past the
  // last level a store from a longer game plays the last one).
  LevelLoader::_instance->InitiateLevel(names::levelString(index));
}

void LevelManager::DeactiveHelpPanel() {
  deactivePanelValue = 1;
  eng::Store& store = engine().store();
  store.setInt(keys::HelpPanel, 1);
  eng::setShown(HelpPanel, false);
  engine().time().timeScale = 1;
}

// --- Back to the map. ---

void LevelManager::LoadMapLevel() {
  eng::Store& store = engine().store();
  store.setInt(keys::First, 10);
  DestroyFlagOutMap();
  store.setInt(keys::CheckFlag, 1);
  ScrollSnapRect& pages = *ScrollSnapRect::_instance;
  pages.Setpage();
  base::log::debug("Banner in Remove");
  if (AdsManager* ads = AdsManager::instance.get()) ads->Hidebanner();
  UIManager& ui = *UIManager::_instance;
  ui.CountBigBannerShow = 0;
  if (Saving) {
    writeVector3(store, keys::PosFlag, ui.posSaveDiamond);
    Saving = false;
  }
  if (MenuScripts* menus = MenuScripts::_instance.get()) menus->UpdateLevelToPlay();
  pages.CheckScroll = true;
  GetLevel();
  if (eng::Text* t = diamondText.get()) t->setText(std::to_string(store.getInt(keys::DiamondTotal)));
  ChangeColorCamera& colour = *ChangeColorCamera::_instance;
  // The level-start zoom is armed again by the rig's reset below.
  colour.SwitchColor(9);
  eng::setShown(ui.GameOverShownPanel, false);
  GameManager& game = *GameManager::_instance;
  game.DesTroyer = true;
  game.DestroyerLevel();
  eng::setShown(Canvas1, false);
  eng::setShown(Canvas2, true);
  DisableEverything();
}

void LevelManager::DestroyFlagOutMap() {
  eng::Object* flag = object().scene().findWithTag(names::kTagFlag);
  Flag = eng::ObjectRef(flag);
  if (flag) object().scene().destroy(flag);
  UIManager::_instance->CountFlag = 0;
  GameManager::_instance->DestroyDeathMarkers();
}

void LevelManager::DisableEverything() {
  RotationCamera::_instance->resetRig(/*disarmTurns=*/true);
  eng::setShown(UIManager::_instance->GameOverShownPanel, false);
}

void LevelManager::LevelCompelte() {
  eng::setShown(LevelComplete, false);
  // The map as every way back leaves it: pages rebuilt on the highest
  // level's, the bank, the caption, the cameras and the banner (showing the
  // canvas alone left the pages a level start hid).
  LoadMapLevel();
}

void LevelManager::describe(eng::TypeBuilder<LevelManager>& b) {
  b.field("HelpPanel", &LevelManager::HelpPanel);
  b.field("deactivePanelValue", &LevelManager::deactivePanelValue);
  b.field("Level", &LevelManager::Level);
  b.field("ValueMaxLevel", &LevelManager::ValueMaxLevel);
  b.field("Canvas1", &LevelManager::Canvas1);
  b.field("Canvas2", &LevelManager::Canvas2);
  b.field("cupGot", &LevelManager::cupGot);
  b.field("diamondText", &LevelManager::diamondText);
  b.field("Flag", &LevelManager::Flag);
  b.field("Saving", &LevelManager::Saving);
  b.field("LevelComplete", &LevelManager::LevelComplete);
  b.op("Selectlevel", &LevelManager::Selectlevel);
  b.op("SelectlevelMax", &LevelManager::SelectlevelMax);
  b.op("LoadMapLevel", &LevelManager::LoadMapLevel);
  b.op("LevelCompelte", &LevelManager::LevelCompelte);
  b.op("DeactiveHelpPanel", &LevelManager::DeactiveHelpPanel);
}

}  // namespace tapway
