#pragma once
// SDL_mixer, loaded when the audio system first opens a device rather than
// with the program. It brings some thirty decoder and sound-server libraries
// of its own; loaded at start they made the program's start (the graphics
// driver is loaded while they are already in place) and its headless runs,
// which never play a sound, pay for them.
#include <SDL_mixer.h>

#include <string>

namespace eng {

struct MixerLibrary {
  decltype(&::Mix_OpenAudio) openAudio = nullptr;
  decltype(&::Mix_CloseAudio) closeAudio = nullptr;
  decltype(&::Mix_AllocateChannels) allocateChannels = nullptr;
  decltype(&::Mix_GroupAvailable) groupAvailable = nullptr;
  decltype(&::Mix_Volume) volume = nullptr;
  decltype(&::Mix_PlayChannel) playChannel = nullptr;
  decltype(&::Mix_HaltChannel) haltChannel = nullptr;
  decltype(&::Mix_Pause) pause = nullptr;
  decltype(&::Mix_Resume) resume = nullptr;
  decltype(&::Mix_LoadWAV_RW) loadWavRw = nullptr;
  decltype(&::Mix_FreeChunk) freeChunk = nullptr;

  // Loads the library the first time; nullptr, with the reason in `why`,
  // when it cannot be loaded (then every later call says the same).
  static const MixerLibrary* get(std::string* why = nullptr);
  // The library once get() has succeeded, nullptr before.
  static const MixerLibrary* loaded();
};

}  // namespace eng
