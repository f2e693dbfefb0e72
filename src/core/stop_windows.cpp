#include "core/stop.h"

#include <csignal>

#include <windows.h>

namespace r20 {

QString stopRequestName(int sig)
{
    switch (sig) {
    case SIGINT: return QStringLiteral("Ctrl+C");
    case SIGTERM: return QStringLiteral("um pedido de encerramento (Ctrl+Break, console fechado, fim da sessão)");
    default: return QStringLiteral("sinal %1").arg(sig);
    }
}

namespace {

// Runs on a thread of its own that the system starts for each console event.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    const int sig = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    if (!requestStop(sig))
        ExitProcess(UINT(128 + sig)); // asked twice: stop now
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process as soon as this returns: wait here while
        // the work unwinds (its temporary files go, transactions roll back) and
        // the main thread ends the process; the system's own time limit
        // (a few seconds) still applies.
        Sleep(INFINITE);
    }
    return TRUE;
}

} // namespace

void installStopHandlers() { SetConsoleCtrlHandler(onConsoleEvent, TRUE); }

} // namespace r20
