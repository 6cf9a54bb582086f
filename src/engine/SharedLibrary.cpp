/*
 * Opens a library at run time, hands out its functions and settles in keep() whether it stays
 * loaded. Failures are stored rather than thrown, so keep() belongs after the last lookup.
 */
#include "engine/SharedLibrary.h"

#include <SDL.h>

#ifdef __EMSCRIPTEN__
#include "platform/web/LinkedLibrary.h"
#endif

namespace eng {

#ifdef __EMSCRIPTEN__
// The browser build links the libraries in: nothing to load or unload.
SharedLibrary::SharedLibrary(const char* soname) : soname_(soname), handle_(this) {}

SharedLibrary::~SharedLibrary() = default;
#else
SharedLibrary::SharedLibrary(const char* soname) : soname_(soname) {
  handle_ = SDL_LoadObject(soname);
  // Copied at once, because later SDL calls can overwrite SDL's error text.
  if (!handle_) loadError_ = SDL_GetError();
}

SharedLibrary::~SharedLibrary() {
  if (handle_ && !kept_) SDL_UnloadObject(handle_);
}
#endif

void* SharedLibrary::symbol(const char* name) {
  // In the browser build handle_ is the object itself, so this never stops a lookup there.
  if (!handle_) return nullptr;
#ifdef __EMSCRIPTEN__
  void* fn = platform::web::linkedFunction(name);
#else
  void* fn = SDL_LoadFunction(handle_, name);
#endif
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
