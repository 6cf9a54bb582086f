/*
 * Builds the numbered store keys and reads the player's options, each with the default used when
 * its key is missing.
 */
#include "core/Prefs.h"

#include <algorithm>

namespace tapway {
namespace keys {
namespace {
std::string numbered(std::string_view prefix, int n) {
  std::string key(prefix);
  key += std::to_string(n);
  return key;
}
}  // namespace

std::string ItemsLevel(int n) { return numbered(ItemsLevelPrefix, n); }
std::string ItemsCountLevel(int n) { return numbered(ItemsCountLevelPrefix, n); }
std::string Choosed(int i) { return numbered(ChoosedPrefix, i); }
std::string Unlocked(int i) { return numbered(UnlockedPrefix, i); }

}  // namespace keys

float readVolum(const eng::Store& store) { return store.getFloat(keys::Volum, kVolumDefault); }

bool readReduceMotion(const eng::Store& store) { return store.getInt(keys::OptReduceMotion, 0) == 1; }

// Only a stored 0 turns this off, so a stray 2 still reads as on, whereas the options that start
// off need exactly 1.
bool readVibration(const eng::Store& store) { return store.getInt(keys::OptVibration, 1) != 0; }

bool readGhost(const eng::Store& store) { return store.getInt(keys::OptGhost, 0) == 1; }

// Brings a stored value into range: -0.5 gives 0, 1.7 gives 1, and 0.4 is returned as it is.
float readEffectsVolume(const eng::Store& store) {
  const float v = store.getFloat(keys::OptEffectsVolume, kEffectsVolumeDefault);
  // NaN reads as the default rather than as silence.
  if (!(v >= 0.0f)) return v < 0.0f ? 0.0f : kEffectsVolumeDefault;
  return std::min(v, 1.0f);
}

}  // namespace tapway
