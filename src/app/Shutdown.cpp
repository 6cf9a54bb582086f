#include "app/Shutdown.h"

#include <csignal>

namespace tapway {
namespace {

volatile std::sig_atomic_t gShutdown = 0;

extern "C" void onShutdownSignal(int) { gShutdown = 1; }

constexpr int kEndingSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGXFSZ};

}  // namespace

void installShutdownHandlers() {
  struct sigaction sa {};
  sa.sa_handler = onShutdownSignal;
  sigemptyset(&sa.sa_mask);
  // Restart interrupted system calls: a signal in the middle of an SQLite
  // write or an SDL wait must not turn into a spurious error there.
  sa.sa_flags = SA_RESTART;
  for (int sig : kEndingSignals) sigaction(sig, &sa, nullptr);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

bool shutdownRequested() { return gShutdown != 0; }

}  // namespace tapway
