#pragma once

// A request to stop the process's work cleanly (SIGINT, SIGTERM, SIGQUIT in the
// command line tools): long loops and database statements check it and unwind, so that
// files being written are removed and transactions rolled back.

#include "core/error.h"

namespace r20 {

// The work was stopped on request; exit status 128 + signal().
class Interrupted : public Error {
public:
    explicit Interrupted(int sig);
    int signal() const noexcept { return m_signal; }

private:
    int m_signal;
};

// The request's name as the user knows it ("SIGTERM"; on Windows "Ctrl+C").
QString stopRequestName(int sig);

// Records the request; safe in a signal handler. The first request counts:
// false when one was pending already.
bool requestStop(int sig) noexcept;

// The signal of a pending request, 0 when none.
int stopSignal() noexcept;

// Forgets a request (tests).
void clearStopRequest() noexcept;

// Throws Interrupted when a stop was requested.
void throwIfStopped();

// Installs handlers that request a stop: SIGINT, SIGTERM and SIGQUIT; on
// Windows Ctrl+C (as SIGINT) and Ctrl+Break, closing the console, logging off
// and shutting down (as SIGTERM). A second request ends the process at once,
// with status 128 + its signal. For command line tools, not for the module.
// (stop_posix.cpp, stop_windows.cpp)
void installStopHandlers();

} // namespace r20
