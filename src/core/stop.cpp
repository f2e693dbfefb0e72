#include "core/stop.h"

#include <atomic>

namespace r20 {

namespace {

// Written from a signal handler (or, on Windows, the console's handler thread).
std::atomic<int> g_signal{0};
static_assert(std::atomic<int>::is_always_lock_free);

} // namespace

Interrupted::Interrupted(int sig)
    : Error(QStringLiteral("interrompido por %1; nada foi gravado.").arg(stopRequestName(sig))), m_signal(sig)
{
}

bool requestStop(int sig) noexcept
{
    int none = 0;
    return g_signal.compare_exchange_strong(none, sig);
}

int stopSignal() noexcept { return g_signal; }

void clearStopRequest() noexcept { g_signal = 0; }

void throwIfStopped()
{
    if (const int s = g_signal.load())
        throw Interrupted(s);
}

} // namespace r20
