#include "core/Prefs.h"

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

}  // namespace tapway
