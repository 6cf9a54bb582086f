/*
 * When it starts, loads the scene named in its field, or logs an error and stays.
 */
#include "flow/SceneRedirect.h"

#include "engine/Engine.h"
#include "base/Log.h"

namespace tapway {

void SceneRedirect::start() {
  // A scene naming itself would only load itself again.
  if (scene.empty() || scene == object().scene().name()) {
    base::log::error(object().path() + ": SceneRedirect.scene must name another scene");
    return;
  }
  engine().loadScene(scene);
}

void SceneRedirect::describe(eng::TypeBuilder<SceneRedirect>& b) { b.field("scene", &SceneRedirect::scene); }

}  // namespace tapway
