#include "characters/CharacterManager.h"

#include "engine/audio/AudioSource.h"
#include "engine/ui/Graphic.h"

namespace tapway {

eng::Ref<CharacterManager> CharacterManager::_instance;

void CharacterManager::awake() {
  _gameObjlist.clear();
  if (!_instance) _instance = this;
}

void CharacterManager::describe(eng::TypeBuilder<CharacterManager>& b) {
  b.field("characters", &CharacterManager::characters);
  b.field("characterSprite", &CharacterManager::characterSprite);
  b.field("thisSprite", &CharacterManager::thisSprite);
  b.field("faceUnlock", &CharacterManager::faceUnlock);
  b.field("faceUnlock2", &CharacterManager::faceUnlock2);
  b.field("characterClip", &CharacterManager::characterClip);
  b.field("_audioSource", &CharacterManager::_audioSource);
  b.field("heroUnlock", &CharacterManager::heroUnlock);
  b.field("FaceUnLockLevel", &CharacterManager::FaceUnLockLevel);
  b.field("checkFace", &CharacterManager::checkFace);
  b.field("CheckRandom", &CharacterManager::CheckRandom);
}

}  // namespace tapway
