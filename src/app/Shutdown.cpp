#include "app/Shutdown.h"

#include <csignal>

namespace tapway {
namespace {

volatile std::sig_atomic_t gShutdown = 0;

extern "C" void onShutdownSignal(int) { gShutdown = 1; }

// Every signal whose default action ends the process, but for the faults
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGTRAP, SIGABRT, SIGSYS: returning from
// their handler would run the faulting instruction again) and SIGKILL. The
// real-time signals SIGRTMIN..SIGRTMAX join them at install time (their
// numbers are known only then).
constexpr int kEndingSignals[] = {SIGTERM, SIGINT,  SIGHUP,    SIGQUIT,   SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
                                  SIGXFSZ, SIGPWR,  SIGVTALRM, SIGPROF,   SIGIO,   SIGSTKFLT};

}  // namespace

void installShutdownHandlers() {
  struct sigaction sa {};
  sa.sa_handler = onShutdownSignal;
  sigemptyset(&sa.sa_mask);
  // Restart interrupted system calls: a signal in the middle of an SQLite
  // write or an SDL wait must not turn into a spurious error there.
  sa.sa_flags = SA_RESTART;
  for (int sig : kEndingSignals) sigaction(sig, &sa, nullptr);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) sigaction(sig, &sa, nullptr);

  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, nullptr);
}

bool shutdownRequested() { return gShutdown != 0; }

}  // namespace tapway
