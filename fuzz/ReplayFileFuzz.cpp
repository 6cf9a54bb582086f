// The replay reader from arbitrary bytes: refused with a ReplayError or
// read, never more; what is read writes back to the same bytes (a replay
// has one form) and reads back equal.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "replay/ReplayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  tapway::Replay replay;
  try {
    replay = tapway::decodeReplay(bytes);
  } catch (const tapway::ReplayError&) {
    return 0;
  }
  const std::vector<std::uint8_t> again = tapway::encodeReplay(replay);
  if (!std::equal(again.begin(), again.end(), bytes.begin(), bytes.end())) std::abort();
  if (!(tapway::decodeReplay(again) == replay)) std::abort();
  return 0;
}
