/*
 * Looks the effects player up lazily; a failed search caches nothing, so the next call searches
 * the scene again.
 */
#include "services/SoundBase.h"

#include "engine/Object.h"
#include "engine/Scene.h"
#include "services/SoundManager.h"

namespace tapway {

SoundManager* SoundBase::soundManager() {
  if (SoundManager* cached = _soundManager.get()) return cached;
  _soundManager = object().scene().findComponent<SoundManager>();
  return _soundManager.get();
}

}  // namespace tapway
