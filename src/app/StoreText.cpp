/*
 * Turns store values into printable text, choosing vector decoding by the key and plain printing
 * by the type held.
 */
#include "app/StoreText.h"

#include "core/Prefs.h"
#include "core/VectorCodec.h"
#include "engine/TypeRegistry.h"

namespace tapway {

std::string storeValueText(const eng::StoreValue& v) {
  if (auto* i = std::get_if<std::int32_t>(&v)) return std::to_string(*i);
  if (auto* f = std::get_if<float>(&v)) return eng::printFloat(*f);
  // Only a string may be left here; std::get throws std::bad_variant_access for another type.
  return std::get<std::string>(v);
}

std::string storeKeyText(const eng::Store& store, std::string_view key) {
  const eng::StoreValue* v = store.value(key);
  if (!v) return std::string(kNoValue);
  // The key alone picks the vector path, whatever type v holds.
  return keys::isVectorKey(key) ? storeVectorText(store, key) : storeValueText(*v);
}

std::string storeVectorText(const eng::Store& store, std::string_view key) {
  if (!store.hasKey(key)) return std::string(kNoValue);
  return eng::FieldTraits<eng::Vec3>::print(readVector3(store, key));
}

}  // namespace tapway
