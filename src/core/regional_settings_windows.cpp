#include "core/regional_settings.h"

#include <QByteArray>

#include <windows.h>

namespace r20 {

namespace {

// Wine gives a Windows program the locale of the Unix variables it was started
// with, and en-US when they name none.
bool wineWithoutUnixLocale()
{
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll || !GetProcAddress(ntdll, "wine_get_version"))
        return false;
    for (const char *name : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (value.isEmpty())
            continue;
        return value == "C" || value == "POSIX" || value.startsWith("C.");
    }
    return true;
}

} // namespace

std::optional<QLocale> systemRegionalSettings()
{
    if (wineWithoutUnixLocale())
        return std::nullopt;
    return QLocale::system();
}

} // namespace r20
