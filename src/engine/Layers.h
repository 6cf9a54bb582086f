#pragma once
// Layer names 0..31 (project data, read from assets/Project.json).
#include <array>
#include <string>
#include <string_view>

#include "engine/TypeRegistry.h"

namespace eng {

class LayerTable {
 public:
  LayerTable();
  void set(int layer, std::string name);
  // -1 when no layer has this exact name.
  int find(std::string_view name) const;
  const std::string& name(int layer) const;
  // Every layer except "Ignore Raycast": what a line cast sees by default.
  LayerMask defaultCastMask() const;

 private:
  std::array<std::string, kLayerCount> names_;
};

}  // namespace eng
