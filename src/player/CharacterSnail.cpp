#include "player/CharacterSnail.h"

#include <array>
#include <string_view>

#include "camera/FollowCamera.h"
#include "characters/CharacterManager.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/Object.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Store.h"
#include "flow/UIManager.h"
#include "levels/GameManager.h"
#include "player/PlayerController.h"

namespace tapway {

eng::Ref<CharacterSnail> CharacterSnail::_instance;

namespace {

// What puts the markers into snail mode: every colour marker, and the start
// block the snail is spawned on, so the mode holds from its first step.
constexpr std::array<std::string_view, 9> kSnailModeTags{
    names::kTagBlueBlur, names::kTagPinkBlur, names::kTagOrange, names::kTagCamSam, names::kTagPink,
    names::kTagGreen,    names::kTagLevelUp,  names::kTagBlue,   names::kTagViolet,
};

}  // namespace

void CharacterSnail::awake() {
  if (!_instance) _instance = this;
  FollowCamera& follow = *FollowCamera::_instance;
  follow.isFollow = true;
  follow.setup();
}

void CharacterSnail::onTriggerEnter(eng::Collider2D& other) {
  eng::Object& o = other.object();
  if (o.name() == names::kObjFinish) {
    // The runner's own finish rule has banked the level and moved the level
    // index on; the game manager takes that back before the hand-over, so
    // the replacing runner finishes the level itself.
    const int picks = engine().store().getInt(keys::Check);
    if (picks == 1) UIManager::_instance->Checked = true;
    if (picks >= 2)
      if (CharacterManager* roster = CharacterManager::_instance.get()) roster->CheckRandom = true;
    UIManager::_instance->pos = object().position();
    GameManager::_instance->isInstance = true;
    if (PlayerController* snail = getComponent<PlayerController>())
      snail->retire();
    else
      object().scene().destroy(&object());
  }
  for (std::string_view tag : kSnailModeTags) {
    if (o.tag() != tag) continue;
    if (PlayerController* runner = PlayerController::_instance.get()) runner->CheckColor = false;
    break;
  }
}

}  // namespace tapway
