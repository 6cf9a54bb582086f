#pragma once
// Ending the program on SIGTERM / SIGINT without losing progress. The
// handlers only raise a flag (nothing else is safe inside a signal handler);
// the main loop sees it between frames, saves the store and leaves the normal
// way, so the engine is taken down in order and the exit status is 0.
namespace tapway {

void installShutdownHandlers();
// True once SIGTERM or SIGINT arrived.
bool shutdownRequested();

}  // namespace tapway
