#include "engine/audio/OggVorbis.h"

#include "engine/TypeRegistry.h"

namespace eng {
namespace {

// An Ogg page header: "OggS", version, flags, granule position (8 bytes),
// serial, sequence, checksum (4 each), the segment count and its table.
constexpr std::size_t kPageHeader = 27;

std::uint64_t little(std::string_view b, std::size_t at, int bytes) {
  std::uint64_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(b[at + static_cast<std::size_t>(i)]);
  return v;
}

// The length of the page at `at` (header, table and body), or 0 when no
// whole page starts there.
std::size_t pageLength(std::string_view b, std::size_t at) {
  if (at + kPageHeader > b.size() || b.substr(at, 4) != "OggS" || b[at + 4] != 0) return 0;
  const std::size_t segments = static_cast<unsigned char>(b[at + 26]);
  if (at + kPageHeader + segments > b.size()) return 0;
  std::size_t body = 0;
  for (std::size_t i = 0; i < segments; ++i) body += static_cast<unsigned char>(b[at + kPageHeader + i]);
  const std::size_t length = kPageHeader + segments + body;
  return at + length <= b.size() ? length : 0;
}

}  // namespace

OggVorbisHeader readOggVorbisHeader(std::string_view b, const std::string& file) {
  auto fail = [&](const std::string& why) { return DataError(file + ": not an Ogg Vorbis file: " + why); };
  const std::size_t first = pageLength(b, 0);
  if (first == 0) throw fail("no Ogg page at its start");
  // The identification packet opens the first page: type 1, "vorbis", the
  // version (4 bytes), channels (1) and the sample rate (4).
  const std::size_t packet = kPageHeader + static_cast<unsigned char>(b[26]);
  if (first < packet + 16 || b[packet] != 1 || b.substr(packet + 1, 6) != "vorbis")
    throw fail("no Vorbis identification header");
  OggVorbisHeader h;
  h.channels = static_cast<unsigned char>(b[packet + 11]);
  h.sampleRate = static_cast<int>(little(b, packet + 12, 4));
  if (h.channels == 0 || h.sampleRate <= 0) throw fail("the header gives no channels or rate");
  // The last whole page holds the position of the last sample.
  std::size_t last = 0;
  for (std::size_t at = 0, n; (n = pageLength(b, at)) != 0; at += n) last = at;
  const std::uint64_t granule = little(b, last + 6, 8);
  if (last == 0 || granule == ~std::uint64_t{0}) throw fail("no page gives its length");
  h.samples = granule;
  return h;
}

}  // namespace eng
