/*
 * Decides whether a tap counts this frame; stopped time is checked first, so a source is not asked
 * then.
 */
#include "core/GameTap.h"

#include "engine/Engine.h"
#include "engine/Object.h"

namespace tapway {

eng::Ref<GameTap::Source> GameTap::source;

bool GameTap::thisFrame(eng::Engine& engine) {
  if (engine.time().timeScale == 0) return false;
  if (Source* s = source.get()) return s->tapThisFrame(engine);
  return engine.input().tapped();
}

}  // namespace tapway
