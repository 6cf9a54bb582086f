#pragma once
// A PNG writer for captured frames, fast enough for a phone-sized screenshot
// (1080 x 1920) in a few milliseconds: RGB at 8 bits, every row filtered
// with "Up" (flat bands of colour, which a game screen is made of, turn into
// runs of zeros), deflated at zlib's fastest level. The picture is cut into
// horizontal strips that are filtered and deflated on their own threads and
// joined into one zlib stream, the way parallel gzip joins its blocks: each
// strip but the last ends on a byte boundary with an empty stored block, and
// the checksums are combined.
#include <cstdint>
#include <vector>

namespace eng {

struct FrameImage;

// The PNG file's bytes; empty when the picture is empty. `threads` 0 picks
// one per core, at most 8; a picture is never cut into strips of fewer than
// 64 rows.
std::vector<std::uint8_t> encodePng(const FrameImage& image, unsigned threads = 0);

}  // namespace eng
