#pragma once
// The progress flag: a marker of how far an earlier attempt got. When the
// runner reaches it, a ring plays, the flag goes, and the next death will
// place a new flag further on. It never changes where the runner restarts.
#include <memory>

#include "engine/Handle.h"
#include "engine/TypeRegistry.h"
#include "services/SoundBase.h"

namespace eng {
struct AudioClip;
}

namespace tapway {

class DestroyFlag : public SoundBase {
 public:
  static eng::Ref<DestroyFlag> _instance;

  bool isRotationFlag = false;
  std::shared_ptr<const eng::AudioClip> Ring;

  void awake() override;
  void onTriggerEnter(eng::Collider2D& other) override;

  static void describe(eng::TypeBuilder<DestroyFlag>& b);
};

}  // namespace tapway
