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

// Records the request; safe in a signal handler. The first request counts.
void requestStop(int sig) noexcept;

// The signal of a pending request, 0 when none.
int stopSignal() noexcept;

// Forgets a request (tests).
void clearStopRequest() noexcept;

// Throws Interrupted when a stop was requested.
void throwIfStopped();

// Installs handlers of SIGINT, SIGTERM and SIGQUIT that request a stop; a
// second signal ends the process at once. For command line tools, not for the module.
void installStopHandlers();

} // namespace r20
