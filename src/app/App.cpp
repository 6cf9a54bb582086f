#include "app/App.h"

#include <cstdio>

namespace tapway {
int runApp(int, char**) {
  std::puts("tapway");
  return 0;
}
}  // namespace tapway
