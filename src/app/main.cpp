#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "app/App.h"

#ifdef __EMSCRIPTEN__
#include "app/web/BrowserPage.h"
#endif

namespace {

// One line on stderr, whatever the text holds.
void reportFatal(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(stderr, "tapway: %s\n", text.c_str());
}

// Nothing may escape as an abort with a core dump and a mangled type name:
// whatever was not handled further in ends the run with one line and status 1.
int runGuarded(int argc, char** argv) {
  try {
    return tapway::runApp(argc, argv);
  } catch (const std::bad_alloc&) {
    reportFatal("out of memory");
  } catch (const std::exception& e) {
    reportFatal(e.what());
  } catch (...) {
    reportFatal("stopped by an unexpected error");
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  const int status = runGuarded(argc, argv);
#ifdef __EMSCRIPTEN__
  // The page learns that a headless run is over (a game goes on after main).
  tapway::web::reportExit(status);
#endif
  return status;
}
