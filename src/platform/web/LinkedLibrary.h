#pragma once
// In the browser there is nothing to load at run time: SDL_mixer, SDL_ttf
// and SDL_image are linked into the program, and eng::SharedLibrary finds
// their functions by name in this table instead.
namespace platform::web {

// The address of the linked function `name`, or nullptr when the table does
// not list it (a library function the browser build does not link).
void* linkedFunction(const char* name);

}  // namespace platform::web
