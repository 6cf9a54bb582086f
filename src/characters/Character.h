#pragma once
// The in-level swap: a runner that carries this component and leaves a tile
// tagged "UnLock" while the highest level reached is one of the first eight
// thresholds (2, 5, 10, 15, 17, 20, 23, 25) is replaced, where it stands, by
// the character that threshold opens (1 to 8), once: the guard key
// "Unlocked" + (k - 1) is set with the swap. The game manager clones the new
// character on its next frame update.
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"

namespace tapway {

class Character : public eng::Component {
 public:
  static eng::Ref<Character> _instance;

  void awake() override;
  void onTriggerExit(eng::Collider2D& other) override;

  static void describe(eng::TypeBuilder<Character>&) {}
};

}  // namespace tapway
