/*
 * Fills a table of SDL_mixer function pointers at run time. get() makes the single load attempt
 * and hands out the table only if that succeeded, while loaded() reports an earlier success
 * without starting a load itself.
 */
#include "engine/audio/MixerLibrary.h"

#include "engine/SharedLibrary.h"

namespace eng {
namespace {

// The library's name as Debian (and every Linux system) installs SDL2_mixer.
constexpr const char* kSoname = "libSDL2_mixer-2.0.so.0";

struct Loaded {
  MixerLibrary library;
  bool ok = false;
  std::string why;

  Loaded() {
    SharedLibrary so(kSoname);
    MixerLibrary& m = library;
    so.find("Mix_OpenAudio", m.openAudio);
    so.find("Mix_CloseAudio", m.closeAudio);
    so.find("Mix_AllocateChannels", m.allocateChannels);
    so.find("Mix_GroupAvailable", m.groupAvailable);
    so.find("Mix_Volume", m.volume);
    so.find("Mix_PlayChannel", m.playChannel);
    so.find("Mix_HaltChannel", m.haltChannel);
    so.find("Mix_Pause", m.pause);
    so.find("Mix_Resume", m.resume);
    so.find("Mix_LoadWAV_RW", m.loadWavRw);
    so.find("Mix_FreeChunk", m.freeChunk);
    ok = so.keep(why);
  }
};

// Kept apart from the static in get(), so that loaded() can look without constructing a Loaded,
// which would load the library.
Loaded*& slot() {
  static Loaded* loaded = nullptr;
  return loaded;
}

}  // namespace

const MixerLibrary* MixerLibrary::get(std::string* why) {
  static Loaded loaded;
  // The static is built once, so a failure is remembered with its reason and not retried.
  if (!loaded.ok) {
    if (why) *why = loaded.why;
    return nullptr;
  }
  slot() = &loaded;
  return &loaded.library;
}

const MixerLibrary* MixerLibrary::loaded() { return slot() ? &slot()->library : nullptr; }

}  // namespace eng
