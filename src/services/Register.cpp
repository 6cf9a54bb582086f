/*
 * Adds the four service types to the registry it is given, each under a string name spelled like
 * its C++ type.
 */
#include "core/GameTypes.h"
#include "engine/TypeRegistry.h"
#include "services/AdsManager.h"
#include "services/ShareScreenShoot.h"
#include "services/SoundDialogBox.h"
#include "services/SoundManager.h"

namespace tapway {

void registerServicesTypes(eng::TypeRegistry& registry) {
  registry.add<SoundManager>("SoundManager");
  registry.add<AdsManager>("AdsManager");
  registry.add<SoundDialogBox>("SoundDialogBox");
  registry.add<ShareScreenShoot>("ShareScreenShoot");
}

}  // namespace tapway
