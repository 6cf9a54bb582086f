#include "app/Shutdown.h"

#include <csignal>

namespace tapway {
namespace {

volatile std::sig_atomic_t gShutdown = 0;

extern "C" void onShutdownSignal(int) { gShutdown = 1; }

}  // namespace

void installShutdownHandlers() {
  struct sigaction sa {};
  sa.sa_handler = onShutdownSignal;
  sigemptyset(&sa.sa_mask);
  // Restart interrupted system calls: a signal in the middle of an SQLite
  // write or an SDL wait must not turn into a spurious error there.
  sa.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

bool shutdownRequested() { return gShutdown != 0; }

}  // namespace tapway
