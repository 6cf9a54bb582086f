#include "flow/DestroyFlag.h"

#include "characters/CharacterManager.h"
#include "core/Prefs.h"
#include "core/SceneContract.h"
#include "engine/Engine.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/store/Store.h"
#include "flow/UIManager.h"
#include "levels/LevelManager.h"

namespace tapway {

eng::Ref<DestroyFlag> DestroyFlag::_instance;

void DestroyFlag::awake() {
  if (!_instance) _instance = this;
}

void DestroyFlag::onTriggerEnter(eng::Collider2D& other) {
  if (other.object().tag() != names::kTagPlayer) return;
  UIManager& ui = *UIManager::_instance;
  ui.isCheckGetPositionFlag = true;
  ui.isInstancePosFlag = true;
  LevelManager::_instance->Saving = true;
  ui.CountFlag = 0;
  eng::Store& store = engine().store();
  store.setInt(keys::CheckFlag, 1);
  store.save();
  // The ring goes through the roster's source: the flag itself is gone at
  // the end of this frame, and a sound of its own would end with it.
  // Without a roster the flag goes silently.
  if (CharacterManager* roster = CharacterManager::_instance.get())
    if (eng::AudioSource* source = roster->_audioSource.get()) {
      source->setClip(Ring);
      source->play();
    }
  object().scene().destroy(&object());
}

void DestroyFlag::describe(eng::TypeBuilder<DestroyFlag>& b) {
  b.field("isRotationFlag", &DestroyFlag::isRotationFlag);
  b.field("Ring", &DestroyFlag::Ring);
}

}  // namespace tapway
