/*
 * Turns a trigger exit into a character swap request. The exit handler matches the stored highest
 * level against the roster's thresholds, then leaves position, template and a flag on the game
 * manager. It removes the current runner and stores a guard key so the swap is not repeated.
 */
#include "characters/Character.h"

#include <string>

#include "characters/CharacterManager.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "base/Log.h"
#include "engine/Object.h"
#include "engine/Scene.h"
#include "engine/TemplateField.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Store.h"
#include "levels/GameManager.h"
#include "player/PlayerController.h"

namespace tapway {

eng::Ref<Character> Character::_instance;

void Character::awake() {
  if (!_instance) _instance = this;
}

void Character::onTriggerExit(eng::Collider2D& other) {
  if (other.object().tag() != names::kTagUnLock) return;
  GameManager* manager = GameManager::_instance.get();
  // Nobody to place the new character: the runner runs on as it is.
  if (!manager) return;
  GameManager& game = *manager;
  // Written on every exit from such a tile, even when no swap follows; inStanceNew is what marks a
  // request.
  game.posNew = object().position();
  eng::Store& store = engine().store();
  const int reached = store.getInt(keys::ValueMaxLevel, 0);
  for (int k = 1; k <= CharacterManager::kLastSwapped; ++k) {
    const std::string key = keys::Unlocked(k - 1);
    // The match is exact and the thresholds differ, so at most one k passes: reached 5 gives k = 2
    // with key Unlocked(1), while reached 6 gives none.
    if (reached != CharacterManager::kThreshold[static_cast<std::size_t>(k)] || store.getInt(key, 0) != 0) continue;
    try {
      // Loaded before the runner is touched; on failure the key stays unset, so a later exit can
      // try again.
      game.playerSpawn = engine().resources().get<eng::ObjectDef>(names::characterTemplate(k));
    } catch (const eng::DataError& e) {
      // Without the new character's template the runner runs on as it is.
      base::log::error("character swap to " + std::to_string(k) + ": " + e.what());
      return;
    }
    game.inStanceNew = true;
    if (PlayerController* runner = getComponent<PlayerController>())
      runner->retire();
    else
      object().scene().destroy(&object());
    store.setInt(key, 1);
  }
}

}  // namespace tapway
