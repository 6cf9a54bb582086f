/*
 * Keeps a 3-vector in the progress store as Base64 text. writeVector3 packs a type code and three
 * floats into a block and encodes it; readVector3 undoes both steps. Reading gives a zero vector
 * when the key is missing or its content fails a check, so a caller cannot tell those cases from a
 * stored zero.
 */
#include "core/VectorCodec.h"

#include <bit>

#include "base/Log.h"

namespace tapway {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int sextet(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// Byte shifts rather than copying the float's memory, so a big-endian host
// writes and reads the same bytes as a little-endian one.
void putFloat(std::uint8_t* out, float f) {
  std::uint32_t bits = std::bit_cast<std::uint32_t>(f);
  // Lowest byte first: 1.0f has the bits 0x3F800000 and is written as 00 00 80 3F.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

float getFloat(const std::uint8_t* in) {
  std::uint32_t bits = 0;
  for (int i = 0; i < 4; ++i) bits |= static_cast<std::uint32_t>(in[i]) << (8 * i);
  return std::bit_cast<float>(bits);
}

}  // namespace

std::array<std::uint8_t, kVector3BlockSize> vector3Block(eng::Vec3 v) {
  std::array<std::uint8_t, kVector3BlockSize> block{};
  block[0] = kFloatListCode;
  putFloat(&block[1], v.x);
  putFloat(&block[5], v.y);
  putFloat(&block[9], v.z);
  return block;
}

std::string base64Encode(std::span<const std::uint8_t> bytes) {
  std::string out;
  // Each started group of three bytes takes four characters: 13 bytes give 15 / 3 * 4 = 20.
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    std::uint32_t n = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  std::size_t rest = bytes.size() - i;
  if (rest > 0) {
    std::uint32_t n = bytes[i] << 16;
    if (rest == 2) n |= bytes[i + 1] << 8;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    // Two leftover bytes fill three characters and one fills two, with "=" making up the group:
    // the single byte 0x4D becomes "TQ==".
    out += rest == 2 ? kAlphabet[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  if (!text.empty() && text.back() == '=') padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;

  std::vector<std::uint8_t> out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    bool last = i + 4 == text.size();
    std::size_t pad = last ? padding : 0;
    std::uint32_t n = 0;
    for (std::size_t j = 0; j < 4; ++j) {
      // Padding places count as zero bits. "TQ==" gives the sextets 19, 16, 0 and 0, whose top
      // byte is 0x4D; with pad at 2 the other two bytes are not pushed.
      int s = j < 4 - pad ? sextet(text[i + j]) : 0;
      if (s < 0) return std::nullopt;  // also catches "=" anywhere but the end
      n = (n << 6) | static_cast<std::uint32_t>(s);
    }
    out.push_back(static_cast<std::uint8_t>(n >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(n >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(n));
  }
  return out;
}

bool writeVector3(eng::Store& store, std::string_view key, eng::Vec3 v) {
  auto block = vector3Block(v);
  return store.setString(key, base64Encode(block));
}

eng::Vec3 readVector3(const eng::Store& store, std::string_view key) {
  // A key not yet written is an ordinary case, so it gives zero without an error in the log.
  if (!store.hasKey(key)) return {};
  std::string name(key);
  auto bytes = base64Decode(store.getString(key));
  if (!bytes) {
    base::log::error(name + " holds text that is not Base64");
    return {};
  }
  // An empty block has no type code either, so it counts as corrupt too.
  if (bytes->empty() || (bytes->size() - 1) % 4 != 0) {
    base::log::error("Corrupt preference file for " + name);
    return {};
  }
  // Byte 0 can be read here only because an empty block was turned away above.
  if ((*bytes)[0] != kFloatListCode) {
    base::log::error(name + " is not a " + "Float" + " array");
    return {};
  }
  // A block with fewer than three floats reads as zero, silently; extra
  // floats after the third are ignored.
  if ((bytes->size() - 1) / 4 < 3) return {};
  const std::uint8_t* p = bytes->data() + 1;
  // The offsets mirror vector3Block, with p already past the type code.
  return {getFloat(p), getFloat(p + 4), getFloat(p + 8)};
}

}  // namespace tapway
