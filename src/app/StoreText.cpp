#include "app/StoreText.h"

#include "core/VectorCodec.h"
#include "engine/TypeRegistry.h"

namespace tapway {

std::string storeValueText(const eng::StoreValue& v) {
  if (auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) return eng::printFloat(*f);
  return std::get<std::string>(v);
}

std::string storeKeyText(const eng::Store& store, std::string_view key) {
  // entries() is sorted, but a key is looked up once per print: a plain scan
  // keeps this independent of the store's internals.
  for (const auto& [k, v] : store.entries())
    if (k == key) return storeValueText(v);
  return std::string(kNoValue);
}

std::string storeVectorText(const eng::Store& store, std::string_view key) {
  if (!store.hasKey(key)) return std::string(kNoValue);
  return eng::FieldTraits<eng::Vec3>::print(readVector3(store, key));
}

}  // namespace tapway
