#include "core/stop.h"

#include <csignal>
#include <cstring>

#include <unistd.h>

namespace r20 {

namespace {

volatile std::sig_atomic_t g_signal = 0;

QString signalName(int sig)
{
    switch (sig) {
    case SIGINT: return QStringLiteral("SIGINT");
    case SIGTERM: return QStringLiteral("SIGTERM");
    case SIGQUIT: return QStringLiteral("SIGQUIT");
    default: return QStringLiteral("sinal %1").arg(sig);
    }
}

void onSignal(int sig)
{
    if (g_signal != 0) {
        // Asked twice: stop now, as the default action would.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
        return;
    }
    g_signal = sig;
}

} // namespace

Interrupted::Interrupted(int sig)
    : Error(QStringLiteral("interrompido por %1; nada foi gravado.").arg(signalName(sig))), m_signal(sig)
{
}

void requestStop(int sig) noexcept
{
    if (g_signal == 0)
        g_signal = sig;
}

int stopSignal() noexcept { return g_signal; }

void clearStopRequest() noexcept { g_signal = 0; }

void throwIfStopped()
{
    if (const int s = g_signal)
        throw Interrupted(s);
}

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
