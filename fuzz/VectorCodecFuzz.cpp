// The stored form of "PosFlag" from arbitrary bytes. As Base64 text: decoded
// or refused, and what decodes encodes to text that decodes to the same
// bytes; read through the store as the value of the key, never more than a
// logged error. As raw bytes: encoding then decoding gives them back, and a
// vector written from the first twelve reads back bit for bit.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "core/VectorCodec.h"
#include "base/Log.h"
#include "engine/store/Store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = [] {
    base::log::setSink([](base::LogLevel, std::string_view) {});
    return true;
  }();
  (void)quiet;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto bytes = tapway::base64Decode(text)) {
    auto again = tapway::base64Decode(tapway::base64Encode(*bytes));
    if (!again || *again != *bytes) std::abort();
  }
  eng::Store store;
  store.setString("PosFlag", text);
  (void)tapway::readVector3(store, "PosFlag");

  const std::span<const std::uint8_t> raw(data, size);
  auto back = tapway::base64Decode(tapway::base64Encode(raw));
  if (!back || !std::equal(back->begin(), back->end(), raw.begin(), raw.end())) std::abort();
  if (size >= 12) {
    float f[3];
    std::memcpy(f, data, sizeof f);
    tapway::writeVector3(store, "PosFlag", eng::Vec3{f[0], f[1], f[2]});
    const eng::Vec3 v = tapway::readVector3(store, "PosFlag");
    const float got[3] = {v.x, v.y, v.z};
    for (int i = 0; i < 3; ++i)
      if (std::bit_cast<std::uint32_t>(got[i]) != std::bit_cast<std::uint32_t>(f[i])) std::abort();
  }
  return 0;
}
