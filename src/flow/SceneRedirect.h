#pragma once
// Opens another scene as soon as this one has loaded: a scene name that the
// game loads ("LevelGame") leads to the screens of another ("Game").
#include <string>

#include "engine/Component.h"
#include "engine/TypeRegistry.h"

namespace tapway {

class SceneRedirect : public eng::Component {
 public:
  std::string scene;

  void start() override;

  static void describe(eng::TypeBuilder<SceneRedirect>& b);
};

}  // namespace tapway
