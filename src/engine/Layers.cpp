/*
 * Keeps one name per layer slot and finds slots by name, lowest number first; the default cast
 * mask uses that lookup too.
 */
#include "engine/Layers.h"

namespace eng {

LayerTable::LayerTable() {
  // The engine's built-in layers; the project names the rest.
  names_[0] = "Default";
  names_[1] = "TransparentFX";
  names_[2] = "Ignore Raycast";
  names_[4] = "Water";
  names_[5] = "UI";
}

void LayerTable::set(int layer, std::string name) {
  if (isLayer(layer)) names_[static_cast<std::size_t>(layer)] = std::move(name);
}

int LayerTable::find(std::string_view name) const {
  // Unnamed slots hold empty strings, so without this check an empty name would match one, layer 3
  // in a fresh table.
  if (name.empty()) return -1;
  for (int i = 0; i < kLayerCount; ++i)
    if (names_[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

const std::string& LayerTable::name(int layer) const {
  static const std::string none;
  return isLayer(layer) ? names_[static_cast<std::size_t>(layer)] : none;
}

LayerMask LayerTable::defaultCastMask() const {
  LayerMask m{0xffffffffu};
  int ignore = find("Ignore Raycast");
  if (ignore >= 0) m.bits &= ~(1u << ignore);
  return m;
}

}  // namespace eng
