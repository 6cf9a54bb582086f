/*
 * Resolves library function names to addresses through a fixed table that is scanned from the
 * start on each lookup.
 */
#ifdef __EMSCRIPTEN__
#include "platform/web/LinkedLibrary.h"

#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <cstring>

namespace platform::web {
namespace {

struct Entry {
  const char* name;
  void* function;
};

// One argument yields both the key and the address, so the two cannot drift apart. The cast drops
// the signature: a caller must cast back to the function's exact type before calling it.
#define TAPWAY_LINKED(fn) \
  { #fn, reinterpret_cast < void*>(&::fn) }
const Entry kLinked[] = {
    TAPWAY_LINKED(IMG_Load),
    TAPWAY_LINKED(IMG_SavePNG),
    TAPWAY_LINKED(Mix_AllocateChannels),
    TAPWAY_LINKED(Mix_CloseAudio),
    TAPWAY_LINKED(Mix_FreeChunk),
    TAPWAY_LINKED(Mix_GroupAvailable),
    TAPWAY_LINKED(Mix_HaltChannel),
    TAPWAY_LINKED(Mix_LoadWAV_RW),
    TAPWAY_LINKED(Mix_OpenAudio),
    TAPWAY_LINKED(Mix_Pause),
    TAPWAY_LINKED(Mix_PlayChannel),
    TAPWAY_LINKED(Mix_Resume),
    TAPWAY_LINKED(Mix_Volume),
    TAPWAY_LINKED(TTF_CloseFont),
    TAPWAY_LINKED(TTF_Init),
    TAPWAY_LINKED(TTF_OpenFont),
    TAPWAY_LINKED(TTF_Quit),
    TAPWAY_LINKED(TTF_RenderUTF8_Blended_Wrapped),
    TAPWAY_LINKED(TTF_SetFontWrappedAlign),
    TAPWAY_LINKED(TTF_SizeUTF8),
};
#undef TAPWAY_LINKED

}  // namespace

void* linkedFunction(const char* name) {
  // Names must match exactly, including case, and name must not be null, since strcmp reads it.
  for (const Entry& e : kLinked)
    if (std::strcmp(e.name, name) == 0) return e.function;
  return nullptr;
}

}  // namespace platform::web
#endif
