/*
 * Serves the level scene's shared requests: tearing down and rebuilding the level, death markers,
 * the level labels and the store links. Requests for a marker or a new runner arrive as flags,
 * which update() acts on once and clears. A restart instead calls in directly: DesTroyer is armed,
 * DestroyerLevel() removes the old pieces, then LoadLevelAgain() has the loader build
 * levelToLoadAgain.
 */
#include "levels/GameManager.h"

#include "core/Prefs.h"
#include "core/Saturating.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/TemplateField.h"
#include "engine/store/Store.h"
#include "engine/ui/Graphic.h"
#include "flow/PauseMenu.h"
#include "flow/UIManager.h"
#include "levels/LevelLoader.h"
#include "levels/LevelRange.h"
#include "player/PlayerController.h"

#ifndef TAPWAY_LINK_APP_PAGE
// A build that defines either link beforehand keeps its own; these are the fallbacks.
#define TAPWAY_LINK_APP_PAGE "https://play.google.com/store/apps/details?id=com.tapway.game"
#endif
#ifndef TAPWAY_LINK_MORE_GAMES
#define TAPWAY_LINK_MORE_GAMES "https://play.google.com/store/apps/developer?id=Tapway"
#endif

namespace tapway {

eng::Ref<GameManager> GameManager::_instance;

void GameManager::awake() {
  if (!_instance) _instance = this;
  UpdateText();
  LoadBTStore();
}

void GameManager::update() {
  // In play the back key pauses (the pause screen leads on to the title).
  const PauseMenu* pause = PauseMenu::_instance.get();
  // The pause screen has first claim on the key; with no pause screen, or one that declines it,
  // the menu scene loads.
  if (engine().input().keyPressed("Escape") && !(pause && pause->takesBackKey()))
    engine().loadScene(std::string(names::kSceneMenu));
  if (isDead) {
    InstanceXDead();
    isDead = false;
  }
  // The lowered index must be stored before the call, because RandomOrNoRandom() reads it back
  // from the store to choose the runner. A stored 1 becomes 0, which selects character 0.
  if (isInstance) {
    eng::Store& store = engine().store();
    store.setInt(keys::ValuePlayLevel, saturatingAdd(store.getInt(keys::ValuePlayLevel), -1));
    UIManager::_instance->RandomOrNoRandom();
    isInstance = false;
  }
  if (inStanceNew) {
    if (playerSpawn) object().scene().instantiate(*playerSpawn, posNew, eng::Quat::identity());
    inStanceNew = false;
  }
}

void GameManager::UpdateText() {
  // Read in range, as the play button reads it; the stored value stays.
  const std::string value =
      std::to_string(LevelRange::clampNumber(engine(), engine().store().getInt(keys::ValueMaxLevel)));
  for (auto& label : text)
    if (eng::Text* t = label.get()) t->setText(value);
}

void GameManager::LoadBTStore() {
  eng::setShown(AppStoreBT, false);
  eng::setShown(AppStoreBt2, false);
  eng::setShown(GoogleStoreBT, true);
  eng::setShown(GoogleStoreBT2, true);
}

// Called after DestroyerLevel(): that one gathers pieces by tag, so run later it would also take
// new pieces carrying the tag.
void GameManager::LoadLevelAgain(bool isLoadLevel) {
  if (isLoadLevel) LevelLoader::_instance->InitiateLevel(levelToLoadAgain);
}

// Does nothing unless the caller has set DesTroyer first, as both UIManager::Reset() and
// UIManager::GetSnail() do. Level is refilled from the scene's tags on each run, so it needs no
// upkeep between runs.
void GameManager::DestroyerLevel() {
  if (!DesTroyer) return;
  Level.clear();
  for (eng::Object* o : object().scene().findAllWithTag(names::kTagLevel)) Level.emplace_back(o);
  for (auto& ref : Level) {
    if (eng::Object* o = ref.get()) object().scene().destroy(o);
    DesTroyer = false;
  }
}

// With no runner left, pos keeps its previous value and the marker goes there. Each marker is
// remembered so that DestroyDeathMarkers() can remove it.
void GameManager::InstanceXDead() {
  if (PlayerController* runner = PlayerController::_instance.get()) pos = runner->posSaveLevel;
  if (xDead) deathMarkers.emplace_back(object().scene().instantiate(*xDead, pos, eng::Quat::identity()));
}

void GameManager::DestroyDeathMarkers() {
  for (auto& ref : deathMarkers)
    if (eng::Object* o = ref.get()) object().scene().destroy(o);
  deathMarkers.clear();
}

void GameManager::Reatappstore() { engine().links().open(TAPWAY_LINK_MORE_GAMES); }
void GameManager::Reatagpstore() { engine().links().open(TAPWAY_LINK_MORE_GAMES); }
void GameManager::MoreGames() { engine().links().open(TAPWAY_LINK_MORE_GAMES); }
void GameManager::RateUs() { engine().links().open(TAPWAY_LINK_APP_PAGE); }

// Level and deathMarkers are not registered: they are filled during play.
void GameManager::describe(eng::TypeBuilder<GameManager>& b) {
  b.field("levelToLoadAgain", &GameManager::levelToLoadAgain);
  b.field("xDead", &GameManager::xDead);
  b.field("DesTroyer", &GameManager::DesTroyer);
  b.field("isDead", &GameManager::isDead);
  b.field("text", &GameManager::text);
  b.field("AppStoreBT", &GameManager::AppStoreBT);
  b.field("AppStoreBt2", &GameManager::AppStoreBt2);
  b.field("GoogleStoreBT", &GameManager::GoogleStoreBT);
  b.field("GoogleStoreBT2", &GameManager::GoogleStoreBT2);
  b.field("pos", &GameManager::pos);
  b.field("isInstance", &GameManager::isInstance);
  b.field("inStanceNew", &GameManager::inStanceNew);
  b.field("playerSpawn", &GameManager::playerSpawn);
  b.field("posNew", &GameManager::posNew);
  b.op("UpdateText", &GameManager::UpdateText);
  b.op("Reatappstore", &GameManager::Reatappstore);
  b.op("Reatagpstore", &GameManager::Reatagpstore);
  b.op("MoreGames", &GameManager::MoreGames);
  b.op("RateUs", &GameManager::RateUs);
}

}  // namespace tapway
