/*
 * Turns an RGBA frame into the bytes of a PNG file. encodePng divides the rows into strips, and
 * encodeStrip filters and deflates each one into its own Strip, so the threads share only the
 * read-only image. Once all workers have joined, the pieces are appended in row order between one
 * zlib header and one combined checksum, and chunk wraps the result.
 */
#include "engine/render/PngWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <thread>

#include "engine/render/Renderer.h"

namespace eng {

namespace {

constexpr int kMinStripRows = 64;
constexpr unsigned kMaxThreads = 8;

// Most significant byte first, the order PNG and the zlib trailer use: 720 (0x2D0) becomes 00 00
// 02 D0.
void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  out.push_back(static_cast<std::uint8_t>(v >> 24));
  out.push_back(static_cast<std::uint8_t>(v >> 16));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
  out.push_back(static_cast<std::uint8_t>(v));
}

void chunk(std::vector<std::uint8_t>& out, const char type[4], const std::uint8_t* data, std::size_t size) {
  put32(out, static_cast<std::uint32_t>(size));
  // Taken after the length is written, because a chunk's CRC covers its type and data but not its
  // length.
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  const uLong crc = crc32(0, out.data() + start, static_cast<uInt>(size + 4));
  put32(out, static_cast<std::uint32_t>(crc));
}

struct Strip {
  int firstRow = 0, rows = 0;
  std::vector<std::uint8_t> deflated;  // raw deflate, no header
  uLong adler = 1;                     // of the filtered bytes
  std::size_t filteredSize = 0;
  bool failed = false;
};

// Filters the strip's rows ("Up": each byte minus the one above it, RGBA
// dropped to RGB) and deflates them. Every strip but the last ends with a
// sync flush, so the strips can be laid end to end as one deflate stream.
void encodeStrip(const FrameImage& image, Strip& s, bool last) {
  const std::size_t w = static_cast<std::size_t>(image.width);
  // One filter-type byte, then three bytes per pixel: a row 720 pixels wide takes 2161 bytes.
  const std::size_t rowBytes = 1 + w * 3;
  std::vector<std::uint8_t> raw(rowBytes * static_cast<std::size_t>(s.rows));
  for (int r = 0; r < s.rows; ++r) {
    const int y = s.firstRow + r;
    std::uint8_t* d = raw.data() + rowBytes * static_cast<std::size_t>(r);
    const std::uint8_t* cur = image.pixels.data() + static_cast<std::size_t>(y) * w * 4;
    if (y == 0) {
      d[0] = 0;  // nothing above the first row: no filter
      for (std::size_t x = 0; x < w; ++x) std::memcpy(d + 1 + x * 3, cur + x * 4, 3);
      continue;
    }
    // Read from the source image, not from raw, so a strip's first row can be filtered against the
    // last row of the strip before it without waiting for that strip.
    const std::uint8_t* up = cur - w * 4;
    d[0] = 2;
    for (std::size_t x = 0; x < w; ++x) {
      // The difference wraps modulo 256, and the decoder's addition undoes it: 10 - 20 is stored
      // as 246, and 246 + 20 gives 10 again.
      d[1 + x * 3] = static_cast<std::uint8_t>(cur[x * 4] - up[x * 4]);
      d[2 + x * 3] = static_cast<std::uint8_t>(cur[x * 4 + 1] - up[x * 4 + 1]);
      d[3 + x * 3] = static_cast<std::uint8_t>(cur[x * 4 + 2] - up[x * 4 + 2]);
    }
  }
  s.filteredSize = raw.size();
  s.adler = adler32(1, raw.data(), static_cast<uInt>(raw.size()));

  z_stream z{};
  // Raw deflate (negative window bits): the one zlib header is written once
  // for the whole picture.
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    s.failed = true;
    return;
  }
  // The single deflate call below has to fit everything in this buffer; the extra 16 bytes leave
  // room for the sync flush marker.
  s.deflated.resize(deflateBound(&z, static_cast<uLong>(raw.size())) + 16);
  z.next_in = raw.data();
  z.avail_in = static_cast<uInt>(raw.size());
  z.next_out = s.deflated.data();
  z.avail_out = static_cast<uInt>(s.deflated.size());
  const int rc = deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  // Only the last strip ends the stream. The others return Z_OK and must have taken all their
  // input.
  s.failed = last ? rc != Z_STREAM_END : (rc != Z_OK || z.avail_in != 0);
  s.deflated.resize(z.total_out);
  deflateEnd(&z);
}

}  // namespace

std::vector<std::uint8_t> encodePng(const FrameImage& image, unsigned threads) {
  std::vector<std::uint8_t> out;
  if (image.empty() || image.width <= 0 || image.height <= 0) return out;
  if (threads == 0) threads = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
  // 1920 rows and 8 threads give min(8, 30) = 8 strips of 240 rows; 100 rows give a single strip.
  const int strips = std::max(1, std::min(static_cast<int>(threads), image.height / kMinStripRows));

  std::vector<Strip> parts(static_cast<std::size_t>(strips));
  const int per = image.height / strips;
  for (int i = 0; i < strips; ++i) {
    parts[static_cast<std::size_t>(i)].firstRow = i * per;
    // The last strip takes the remainder: 1000 rows in 7 strips are six of 142 and one of 148.
    parts[static_cast<std::size_t>(i)].rows = i + 1 == strips ? image.height - i * per : per;
  }
  {
    // The jthreads join when this block ends, so parts is complete before it is read; parts must
    // not be resized while they run.
    std::vector<std::jthread> workers;
    for (int i = 1; i < strips; ++i)
      workers.emplace_back(
          [&image, &parts, i, strips] { encodeStrip(image, parts[static_cast<std::size_t>(i)], i + 1 == strips); });
    encodeStrip(image, parts[0], strips == 1);
  }
  for (const Strip& s : parts)
    if (s.failed) throw std::runtime_error("the picture could not be compressed");

  static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  out.insert(out.end(), kSignature, kSignature + 8);
  std::vector<std::uint8_t> ihdr;
  put32(ihdr, static_cast<std::uint32_t>(image.width));
  put32(ihdr, static_cast<std::uint32_t>(image.height));
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8 bits, RGB, deflate, adaptive filters, no interlace
  chunk(out, "IHDR", ihdr.data(), ihdr.size());

  std::vector<std::uint8_t> idat{0x78, 0x01};  // zlib header: 32 KiB window, fastest level
  uLong adler = parts[0].adler;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    idat.insert(idat.end(), parts[i].deflated.begin(), parts[i].deflated.end());
    // Combining needs the length of the later piece in filtered bytes, not deflated ones, and the
    // strips must come in row order.
    if (i) adler = adler32_combine(adler, parts[i].adler, static_cast<z_off_t>(parts[i].filteredSize));
  }
  put32(idat, static_cast<std::uint32_t>(adler));
  chunk(out, "IDAT", idat.data(), idat.size());
  chunk(out, "IEND", nullptr, 0);
  return out;
}

}  // namespace eng
