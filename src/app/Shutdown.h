#pragma once
// Ending the program on a signal without losing progress. The handlers only
// raise a flag (nothing else is safe inside a signal handler); the main loop
// sees it between frames, saves the store and leaves the normal way, so the
// engine is taken down in order and the exit status is 0.
//
// Every signal whose default would end the process quietly is treated the
// same way: SIGTERM and SIGINT (Ctrl+C), SIGHUP (the terminal was closed),
// SIGQUIT (Ctrl+\), SIGUSR1/SIGUSR2, SIGALRM, SIGVTALRM and SIGPROF (timers),
// SIGXCPU/SIGXFSZ (a resource limit reached), SIGPWR (the power is failing),
// SIGIO, SIGSTKFLT and the real-time signals SIGRTMIN..SIGRTMAX. SIGPIPE is
// ignored: a closed output pipe makes the write fail instead of killing the
// game with its progress unsaved. Faults (SIGSEGV and the like) keep their
// default: nothing sound can be saved from a program that went wrong.
namespace tapway {

void installShutdownHandlers();
// True once one of the signals above arrived.
bool shutdownRequested();

}  // namespace tapway
