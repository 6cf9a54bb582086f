#pragma once
// Switches the game scene between the level map and play. The map is a
// canvas with one entry per level (on the level pages); play is a second
// canvas over the running level. It marks on the map which levels are open,
// where the player stands and which levels were cleared of every diamond;
// starts a level from its entry or the play button (with the help panel
// the first time); builds the level's content a moment later; and on the
// way back tears the level down, resets the cameras and shows the map.
//
// Timed tasks (game time):
//   ActiveHelpPanel  0.3 s, then the panel freezes time; isClick 0.2 s
//                    after the player dismissed it
//   DeactiveCanvas2  0.05 s: the map canvas goes
//   loadScene        0.1 s: the selected level is built
//   LoadMaxLevel     0.1 s: the highest level reached (as the press read it)
//                    is built
// Both level tasks start before the attempt's findObject in the same frame
// and wait as long, so the level exists when findObject looks for it.
#include <vector>

#include "engine/Handle.h"
#include "engine/Task.h"
#include "engine/TypeRegistry.h"
#include "services/SoundBase.h"

namespace eng {
class Text;
}

namespace tapway {

class LevelManager : public SoundBase {
 public:
  static eng::Ref<LevelManager> _instance;

  eng::ObjectRef HelpPanel;
  int deactivePanelValue = 0;         // 1 once the help panel was dismissed
  std::vector<eng::ObjectRef> Level;  // entry j is level number j + 1
  int ValueMaxLevel = 0;              // "ValueMaxLevel" when the map was built
  eng::ObjectRef Canvas1;             // play
  eng::ObjectRef Canvas2;             // the level map
  eng::ObjectRef cupGot;
  eng::Ref<eng::Text> diamondText;
  eng::ObjectRef Flag;
  bool Saving = false;  // a progress flag was touched since the map was shown
  eng::ObjectRef LevelComplete;

  void awake() override;
  void start() override;

  // Bound to buttons.
  void Selectlevel(int levelIndex);
  void SelectlevelMax();
  void LoadMapLevel();
  void LevelCompelte();
  void DeactiveHelpPanel();

  void DisableEverything();
  void GetCup();
  void GetLevel();
  void DestroyFlagOutMap();

  // The map entry of level number n (1-based), or nullptr past the entries.
  eng::Object* entry(int n) const;
  // Whether level number n has level data to build (entries without it stay
  // locked and say so).
  bool hasLevelData(int n) const;
  // Level number n brought into the map's entries: at least 1, at most the
  // last entry (a stored value from elsewhere must not read past them).
  int clampToEntries(int n) const;

  static void describe(eng::TypeBuilder<LevelManager>& b);

 private:
  eng::Task ActiveHelpPanel();
  eng::Task DeactiveCanvas2();
  eng::Task loadScene(int index);
  eng::Task LoadMaxLevel(int index);

  // hasLevelData per entry, found once at first activation.
  std::vector<bool> hasData_;
};

}  // namespace tapway
