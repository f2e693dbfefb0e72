#include "core/stop.h"

#include <csignal>
#include <cstring>

namespace r20 {

QString stopRequestName(int sig)
{
    switch (sig) {
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGQUIT: return QStringLiteral("SIGQUIT");
    default: return QStringLiteral("sinal %1").arg(sig);
    }
}

namespace {

void onSignal(int sig)
{
    if (!requestStop(sig)) {
        // Asked twice: stop now, as the default action would.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
}

} // namespace

void installStopHandlers()
{
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking read (a password prompt) returns and the caller sees the request.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    // Ctrl+\ at a terminal: a stop like the others, not a core dump.
    sigaction(SIGQUIT, &action, nullptr);
}

} // namespace r20
