#pragma once
// Stored form of a 3-vector in the progress store (used for "PosFlag"): a
// 13-byte block, Base64 text of it as the key's string value.
//   byte 0      list type code, 0 = list of 32-bit floats
//   bytes 1-4   x     each an IEEE 754 binary32, least significant byte
//   bytes 5-8   y     first on every host
//   bytes 9-12  z
// (1.5, -2.25, 0) is stored as "AAAAwD8AABDAAAAAAA==".
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Math.h"
#include "engine/store/Store.h"

namespace tapway {

inline constexpr std::uint8_t kFloatListCode = 0;
inline constexpr std::size_t kVector3BlockSize = 13;

std::array<std::uint8_t, kVector3BlockSize> vector3Block(eng::Vec3 v);

// Standard Base64 (RFC 4648 alphabet, "=" padding).
std::string base64Encode(std::span<const std::uint8_t> bytes);
// Strict: the length must be a multiple of 4, only the alphabet is allowed,
// and "=" may appear only as the last one or two characters. Anything else
// gives nullopt.
std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text);

// Stores the Base64 text of v's block under key. False when the store
// refused the write.
bool writeVector3(eng::Store& store, std::string_view key, eng::Vec3 v);

// (0, 0, 0) when the key is missing or its value is malformed; a malformed
// value logs an error naming the key and is left as it is.
eng::Vec3 readVector3(const eng::Store& store, std::string_view key);

}  // namespace tapway
