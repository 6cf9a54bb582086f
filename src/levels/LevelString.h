#pragma once
// A trigger placed in a level: when the runner passes it, the level it names
// ("Level" and 7 build Level7) is built.
#include <string>

#include "engine/Component.h"
#include "engine/Handle.h"
#include "engine/TypeRegistry.h"

namespace tapway {

class LevelString : public eng::Component {
 public:
  static eng::Ref<LevelString> _instance;

  std::string levelName;
  int number = 0;

  void awake() override;
  void onTriggerEnter(eng::Collider2D& other) override;

  static void describe(eng::TypeBuilder<LevelString>& b);
};

}  // namespace tapway
