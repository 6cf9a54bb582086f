#include "engine/audio/MixerLibrary.h"

#include <SDL.h>

namespace eng {
namespace {

// The library's name as Debian (and every Linux system) installs SDL2_mixer.
constexpr const char* kSoname = "libSDL2_mixer-2.0.so.0";

template <class F>
void find(void* library, const char* name, F& fn, std::string& missing) {
  fn = reinterpret_cast<F>(SDL_LoadFunction(library, name));
  if (!fn && missing.empty()) missing = name;
}

struct Loaded {
  MixerLibrary library;
  bool ok = false;
  std::string why;

  Loaded() {
    void* so = SDL_LoadObject(kSoname);
    if (!so) {
      why = SDL_GetError();
      return;
    }
    MixerLibrary& m = library;
    std::string missing;
    find(so, "Mix_OpenAudio", m.openAudio, missing);
    find(so, "Mix_CloseAudio", m.closeAudio, missing);
    find(so, "Mix_AllocateChannels", m.allocateChannels, missing);
    find(so, "Mix_GroupAvailable", m.groupAvailable, missing);
    find(so, "Mix_Volume", m.volume, missing);
    find(so, "Mix_PlayChannel", m.playChannel, missing);
    find(so, "Mix_HaltChannel", m.haltChannel, missing);
    find(so, "Mix_Pause", m.pause, missing);
    find(so, "Mix_Resume", m.resume, missing);
    find(so, "Mix_LoadWAV_RW", m.loadWavRw, missing);
    find(so, "Mix_FreeChunk", m.freeChunk, missing);
    if (!missing.empty()) {
      why = std::string(kSoname) + " has no " + missing + " (too old a version)";
      SDL_UnloadObject(so);
      return;
    }
    ok = true;  // kept loaded for the rest of the run
  }
};

Loaded*& slot() {
  static Loaded* loaded = nullptr;
  return loaded;
}

}  // namespace

const MixerLibrary* MixerLibrary::get(std::string* why) {
  static Loaded loaded;
  if (!loaded.ok) {
    if (why) *why = loaded.why;
    return nullptr;
  }
  slot() = &loaded;
  return &loaded.library;
}

const MixerLibrary* MixerLibrary::loaded() { return slot() ? &slot()->library : nullptr; }

}  // namespace eng
