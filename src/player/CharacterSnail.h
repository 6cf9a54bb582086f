#pragma once
// The snail: the runner a player continues with after a death, by spending
// a snail. It is a runner like any other (its template carries
// PlayerController too); this component adds what makes it the snail. It
// has the follow camera pick it up as soon as it appears, its first contact
// (the start block it spawns on) puts the colour markers into their snail
// mode, and at the finish it steps aside for a normal runner, spawned where
// the snail stopped.
#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"

namespace tapway {

class CharacterSnail : public eng::Component {
 public:
  static eng::Ref<CharacterSnail> _instance;

  void awake() override;
  void onTriggerEnter(eng::Collider2D& other) override;

  static void describe(eng::TypeBuilder<CharacterSnail>&) {}
};

}  // namespace tapway
