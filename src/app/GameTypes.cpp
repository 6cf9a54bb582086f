/*
 * Binds component classes to the name strings that scene and template data refer to them by. Each
 * group function adds its classes to the registry the caller passes in, and registerGameTypes runs
 * the six groups in turn on that same registry. Nothing is kept here: the result lives in the
 * registry alone, so a separate engine, such as the one a LevelRun builds, needs its own call
 * before it loads a scene.
 */
#include "app/GameTypes.h"

#include "camera/ChangeColorCamera.h"
#include "camera/FollowCamera.h"
#include "camera/RotationCamera.h"
#include "characters/Character.h"
#include "characters/CharacterManager.h"
#include "characters/Shop.h"
#include "engine/TypeRegistry.h"
#include "flow/DestroyFlag.h"
#include "flow/FullScreen.h"
#include "flow/MenuScripts.h"
#include "flow/DeathHeatMap.h"
#include "flow/OptionsScreen.h"
#include "flow/StatisticsPlot.h"
#include "flow/GameOverScore.h"
#include "flow/StatisticsScreen.h"
#include "flow/PauseMenu.h"
#include "replay/BestRunMarks.h"
#include "replay/GhostRunner.h"
#include "replay/ReplayPlayer.h"
#include "replay/ReplayRecorder.h"
#include "flow/SceneRedirect.h"
#include "flow/ScrollSnapRect.h"
#include "flow/TitleScreen.h"
#include "flow/UIManager.h"
#include "levels/GameManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelLoader.h"
#include "levels/LevelManager.h"
#include "levels/LevelString.h"
#include "player/CharacterSnail.h"
#include "player/PlayerController.h"
#include "player/ScoreManager.h"
#include "services/AdsManager.h"
#include "services/ShareScreenShoot.h"
#include "services/SoundDialogBox.h"
#include "services/SoundManager.h"

namespace tapway {

void registerPlayerTypes(eng::TypeRegistry& registry) {
  // The template argument is the class and the string is the key the data uses. The two match, but
  // the string does not follow a rename of the class: change the string alone and data written
  // with the old name no longer finds its type.
  registry.add<PlayerController>("PlayerController");
  registry.add<ScoreManager>("ScoreManager");
  registry.add<CharacterSnail>("CharacterSnail");
}

void registerServicesTypes(eng::TypeRegistry& registry) {
  registry.add<SoundManager>("SoundManager");
  registry.add<AdsManager>("AdsManager");
  registry.add<SoundDialogBox>("SoundDialogBox");
  registry.add<ShareScreenShoot>("ShareScreenShoot");
}

void registerCameraTypes(eng::TypeRegistry& registry) {
  registry.add<RotationCamera>("RotationCamera");
  registry.add<FollowCamera>("FollowCamera");
  registry.add<ChangeColorCamera>("ChangeColorCamera");
}

void registerLevelsTypes(eng::TypeRegistry& registry) {
  registry.add<GameManager>("GameManager");
  registry.add<LevelInfo>("LevelInfo");
  registry.add<LevelManager>("LevelManager");
  registry.add<LevelLoader>("LevelLoader");
  registry.add<LevelString>("LevelString");
}

void registerFlowTypes(eng::TypeRegistry& registry) {
  registry.add<UIManager>("UIManager");
  registry.add<DestroyFlag>("DestroyFlag");
  registry.add<ScrollSnapRect>("ScrollSnapRect");
  registry.add<MenuScripts>("MenuScripts");
  registry.add<FullScreen>("FullScreen");
  registry.add<SceneRedirect>("SceneRedirect");
  registry.add<TitleScreen>("TitleScreen");
  registry.add<PauseMenu>("PauseMenu");
  registry.add<OptionsScreen>("OptionsScreen");
  registry.add<StatisticsScreen>("StatisticsScreen");
  registry.add<GameOverScore>("GameOverScore");
  registry.add<StatisticsPlot>("StatisticsPlot");
  registry.add<DeathHeatMap>("DeathHeatMap");
  // The replay classes have no function of their own. From here to the end of the list they go in
  // with the flow group, so a test that registers flow gets them too.
  registry.add<ReplayRecorder>("ReplayRecorder");
  registry.add<ReplayPlayer>("ReplayPlayer");
  registry.add<GhostRunner>("GhostRunner");
  registry.add<BestRunMarks>("BestRunMarks");
}

void registerCharactersTypes(eng::TypeRegistry& registry) {
  registry.add<CharacterManager>("CharacterManager");
  registry.add<Shop>("Shop");
  registry.add<Character>("Character");
}

// A new group has to be called from here as well, or neither the app nor a LevelRun will know its
// types.
void registerGameTypes(eng::TypeRegistry& registry) {
  registerPlayerTypes(registry);
  registerServicesTypes(registry);
  registerCameraTypes(registry);
  registerLevelsTypes(registry);
  registerFlowTypes(registry);
  registerCharactersTypes(registry);
}

}  // namespace tapway
