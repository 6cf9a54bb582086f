#pragma once
// Ending the program on a signal without losing progress. The handlers only
// raise a flag (nothing else is safe inside a signal handler); the main loop
// sees it between frames, saves the store and leaves the normal way, so the
// engine is taken down in order and the exit status is 0.
//
// Every signal whose default would end the process quietly is treated the
// same way: SIGTERM and SIGINT (Ctrl+C), SIGHUP (the terminal was closed),
// SIGQUIT (Ctrl+\), SIGUSR1/SIGUSR2, SIGALRM and SIGXCPU/SIGXFSZ (a resource
// limit reached). SIGPIPE is ignored: a closed output pipe makes the write
// fail instead of killing the game with its progress unsaved.
namespace tapway {

void installShutdownHandlers();
// True once one of the signals above arrived.
bool shutdownRequested();

}  // namespace tapway
