#pragma once
// Game-wide odds and ends that other parts of the game hand over: tearing
// down the current level and building it again, the death marker and a
// swapped-in character (placed on the next frame after they are asked for),
// the labels of the highest level reached, the store buttons and links, and
// the back key, which returns to the title scene "Menu".
//
// isDead, isInstance and inStanceNew are requests: each is carried out on
// this component's next frame update and then cleared, so a request made
// twice before that frame is carried out once.
#include <memory>
#include <string>
#include <vector>

#include "engine/Handle.h"
#include "engine/Math.h"
#include "engine/ObjectDef.h"
#include "engine/TypeRegistry.h"
#include "services/SoundBase.h"

namespace eng {
class Text;
}

namespace tapway {

class GameManager : public SoundBase {
 public:
  static eng::Ref<GameManager> _instance;

  std::string levelToLoadAgain;                  // root name of the level last entered
  std::shared_ptr<const eng::ObjectDef> xDead;   // the death marker
  std::vector<eng::ObjectRef> Level;             // what the last DestroyerLevel found
  bool DesTroyer = false;                        // arms DestroyerLevel
  bool isDead = false;                           // request: place the death marker
  std::vector<eng::Ref<eng::Text>> text;         // labels of the highest level reached
  eng::ObjectRef AppStoreBT, AppStoreBt2;        // the other platform's store: hidden
  eng::ObjectRef GoogleStoreBT, GoogleStoreBT2;  // this platform's store: shown
  eng::Vec3 pos;                                 // where the last death marker went
  bool isInstance = false;                       // request: the snail finished, respawn
  bool inStanceNew = false;                      // request: clone playerSpawn at posNew
  std::shared_ptr<const eng::ObjectDef> playerSpawn;
  eng::Vec3 posNew;
  std::vector<eng::ObjectRef> deathMarkers;  // the markers InstanceXDead placed

  void awake() override;
  void update() override;

  void UpdateText();
  void LoadBTStore();
  void LoadLevelAgain(bool isLoadLevel);
  void DestroyerLevel();
  void InstanceXDead();
  // Removes every death marker placed since the last call. The markers
  // belong to the level being played: they stay through its retries and go
  // when the level map is shown, so none stands behind the map or a menu.
  void DestroyDeathMarkers();

  // Store links (bound to buttons).
  void Reatappstore();
  void Reatagpstore();
  void MoreGames();
  void RateUs();

  static void describe(eng::TypeBuilder<GameManager>& b);
};

}  // namespace tapway
