#include <cstdio>
#include <exception>
#include <new>
#include <string>

#include "app/App.h"

namespace {

// One line on stderr, whatever the text holds.
void reportFatal(std::string text) {
  for (char& c : text)
    if (c == '\n' || c == '\r') c = ' ';
  std::fprintf(stderr, "tapway: %s\n", text.c_str());
}

}  // namespace

// Nothing may escape as an abort with a core dump and a mangled type name:
// whatever was not handled further in ends the run with one line and status 1.
int main(int argc, char** argv) {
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
