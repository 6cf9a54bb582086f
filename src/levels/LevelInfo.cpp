/*
 * Registers a level piece's two enum fields under their member names.
 */
#include "levels/LevelInfo.h"

namespace tapway {

void LevelInfo::describe(eng::TypeBuilder<LevelInfo>& b) {
  b.field("World", &LevelInfo::World);
  b.field("Hello", &LevelInfo::Hello);
}

}  // namespace tapway
