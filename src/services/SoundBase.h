#pragma once
// The base of every game component that plays effects: it reaches the
// scene's one effects player, SoundManager, and keeps it once found, since
// effects are played from the per-frame tap rules and on every diamond.
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"

namespace tapway {

class SoundManager;

class SoundBase : public eng::Component {
 public:
  // Empty until first use; reads empty again once that manager is gone.
  eng::Ref<SoundManager> _soundManager;

  // The cached effects player, or the first active SoundManager of the scene
  // (then cached). nullptr when the scene has none.
  SoundManager* soundManager();

  static void describe(eng::TypeBuilder<SoundBase>&) {}
};

}  // namespace tapway
