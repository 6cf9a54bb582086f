#pragma once
// One attempt, from the runner's appearance to its restart: the camera and
// the spawn when a level is entered, which character the runner is cloned
// from, the game-over panel when the runner dies, and the panel's ways on
// (play again, the look over the whole map, the character choice). It also
// keeps the level label and the progress flag's state.
//
// Timed tasks (game time; they stand still at time scale 0 and are never
// cancelled, so a task still pending from an earlier restart runs its last
// step too):
//   findObject          0.1 s   level start: flag, spawn, camera
//   SetActiveButton     1 s     play again accepts presses
//   ShowGameOver        0.4 s   the panel opens, with its sounds
//   Reset (by name)     0.95 s  after play again: the restart
//   IsSpawn             0.001 s the level is built again (next frame)
//   SetActiveGameOver   timerDeactiveGameOver: the panel is hidden
//   SetActiveScoreImg   0.1 s   the score image follows the zoom toggle
//   DeativeGameOVer     0.4 s   the panel's buttons go for the character view
//   DeactiveFace        0.6 s   the character view goes
//   DeactiveSnail       1 frame the snail offer's view, back from it
#include <memory>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/ObjectDef.h"
#include "engine/Task.h"
#include "engine/TypeRegistry.h"
#include "services/SoundBase.h"

namespace eng {
class Animator;
class Button;
class Text;
}  // namespace eng

namespace tapway {

class UIManager : public SoundBase {
 public:
  static eng::Ref<UIManager> _instance;

  float timerDeactiveGameOver = 0.5f;  // seconds from a restart to the panel hidden
  eng::ObjectRef GameOverShownPanel;
  // The panel a replay under way hands back to when it ends (set by the
  // replay player while it plays, empty otherwise): a death in such a
  // replay opens no game-over panel over it.
  eng::ObjectRef replayReturnsTo;
  eng::Ref<eng::Animator> _animGameOver;
  bool isSHOW = false;  // the whole map is shown (zoom toggle)
  std::shared_ptr<const eng::ObjectDef> playerSpwan;
  std::shared_ptr<const eng::ObjectDef> playerSpawnRandom;
  std::shared_ptr<const eng::ObjectDef> playerSpawnSnail;
  eng::Ref<eng::Text> levelText;
  eng::Ref<eng::Button> resetBt;
  eng::Ref<eng::Button> ZoomBT;
  eng::ObjectRef ScoreIMAGE;
  eng::ObjectRef zoomMap;
  std::vector<eng::ObjectRef> buttonArray;  // at least 8
  eng::Ref<eng::Text> GameOverText;
  std::vector<eng::ObjectRef> stateGameOVer;  // 0 character choice, 1 snail offer, 2 reward
  std::shared_ptr<const eng::ObjectDef> FlagDead;
  eng::Vec3 posSaveDiamond;  // last progress point
  bool isCheckGetPositionFlag = false;
  int CountBigBannerShow = 0;
  eng::ObjectRef loading;
  eng::Vec3 pos;  // where the runner spawns
  bool isInstancePosFlag = false;
  bool Checked = false;
  bool CheckRandomSpawn = false;
  int CountFlag = 0;

  // The level label reads "<value>/250": the game is planned for 250 levels.
  static constexpr int kPlannedLevels = 250;
  static constexpr std::size_t kButtonsNeeded = 8;
  // The spawn point sits this far below the start block's centre, and the
  // camera this far in front of the spawn point (the world is at z 0).
  static constexpr float kSpawnBelowCentre = 0.5f;
  static constexpr float kCameraDepth = 10;

  void awake() override;
  void start() override;

  // Called by the runner's contact rules and the level manager.
  void GameOverShow();
  void UpdateText(int value);
  eng::Task findObject();
  void RandomOrNoRandom();
  void InstanceFlag();

  // Bound to the panel's buttons.
  void PlayerAgain();
  void ZoomMapGameOver();
  void SelectCharacter();
  void BackToMenuReset();
  // Run by name 0.95 s after PlayerAgain.
  void Reset();

  // The panel's buttons all shown or hidden, and one of its three views
  // (0 characters, 1 the snail offer, 2 the reward); the shop drives them too.
  void showButtons(bool on);
  void showState(std::size_t i, bool on);

  static void describe(eng::TypeBuilder<UIManager>& b);

 private:
  void SpawnPlayer(eng::Vec3 col);
  void SpawnPlayerResetButton(eng::Vec3 col);
  void cloneRunner(const eng::ObjectDef& def, eng::Vec3 at);
  // The panel's part in a restart or a snail continue: it leaves as play
  // resumes, its zoom button with it.
  void leavePanel();

  eng::Task SetActiveButton();
  eng::Task ShowGameOver();
  eng::Task IsSpawn();
  eng::Task SetActiveGameOver(float t);
  eng::Task SetActiveScoreImg(bool b);
  eng::Task DeativeGameOVer();
  eng::Task DeactiveFace();

  // --- Snail continue. ---
 public:
  // The colour scheme the snail plays in, and the one panel button the
  // snail offer leaves (its way back).
  static constexpr int kSnailScheme = 8;
  static constexpr std::size_t kSnailOfferButton = 7;

  // Bound to the snail control: with a snail held, spends it and continues
  // the level as the snail from its start; with none, opens the offer.
  void GetSnail();
  // Bound to the offer's back button.
  void BackToGameOverFromSnail();
  // Clones the snail at `col` and names it after its template.
  void InStanceSnail(eng::Vec3 col);

 private:
  eng::Task DeactiveSnail();
};

}  // namespace tapway
