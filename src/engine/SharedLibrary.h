#pragma once
// A library loaded at run time by the name Linux installs it under, and the
// functions looked up in it. The game loads SDL_mixer, SDL_ttf and SDL_image
// this way so that a start (and every headless run) does not pay for them
// and the libraries they bring.
//
//   SharedLibrary so("libSDL2_ttf-2.0.so.0");
//   so.find("TTF_Init", fonts.init);
//   if (!so.keep(why)) ...   // why: not loadable, or the first name missing
#include <string>

namespace eng {

class SharedLibrary {
 public:
  explicit SharedLibrary(const char* soname);
  // Unloads the library unless keep() succeeded.
  ~SharedLibrary();
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Sets `fn` to the function `name` (nullptr when the library did not
  // load or lacks it; the first such name is kept for the reason).
  template <class F>
  void find(const char* name, F& fn) {
    fn = reinterpret_cast<F>(symbol(name));
  }

  // True when the library loaded and every name was found: it then stays
  // loaded for the rest of the run. Otherwise `why` says what failed.
  bool keep(std::string& why);

 private:
  void* symbol(const char* name);

  const char* soname_;
  void* handle_ = nullptr;
  std::string loadError_;
  std::string missing_;
  bool kept_ = false;
};

}  // namespace eng
