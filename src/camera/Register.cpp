/*
 * Adds the three camera components to the caller's type registry.
 */
#include "camera/ChangeColorCamera.h"
#include "camera/FollowCamera.h"
#include "camera/RotationCamera.h"
#include "core/GameTypes.h"

namespace tapway {

void registerCameraTypes(eng::TypeRegistry& registry) {
  // The names are plain strings, so renaming a class leaves them unchanged.
  registry.add<RotationCamera>("RotationCamera");
  registry.add<FollowCamera>("FollowCamera");
  registry.add<ChangeColorCamera>("ChangeColorCamera");
}

}  // namespace tapway
