// Level data texts from arbitrary bytes: refused with a DataError, or
// decoded to a record within the limits that reads back equal from its own
// text form.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/TypeRegistry.h"
#include "levels/LevelData.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  tapway::LevelData decoded;
  try {
    decoded = tapway::LevelData::fromJson(text);
  } catch (const eng::DataError&) {
    return 0;
  }
  if (decoded.ObjectsToSpawn.size() > tapway::kMaxLevelEntries) std::abort();
  // A decoded record is one the game could have written: its own text form
  // must be accepted and give the same record back.
  if (tapway::LevelData::fromJson(decoded.toJson()) != decoded) std::abort();
  return 0;
}
