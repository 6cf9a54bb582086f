#include "engine/SharedLibrary.h"

#include <SDL.h>

namespace eng {

SharedLibrary::SharedLibrary(const char* soname) : soname_(soname) {
  handle_ = SDL_LoadObject(soname);
  if (!handle_) loadError_ = SDL_GetError();
}

SharedLibrary::~SharedLibrary() {
  if (handle_ && !kept_) SDL_UnloadObject(handle_);
}

void* SharedLibrary::symbol(const char* name) {
  if (!handle_) return nullptr;
  void* fn = SDL_LoadFunction(handle_, name);
  if (!fn && missing_.empty()) missing_ = name;
  return fn;
}

bool SharedLibrary::keep(std::string& why) {
  if (!handle_) {
    why = loadError_;
    return false;
  }
  if (!missing_.empty()) {
    why = std::string(soname_) + " has no " + missing_ + " (too old a version)";
    return false;
  }
  kept_ = true;
  return true;
}

}  // namespace eng
