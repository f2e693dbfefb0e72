// On Windows the export raises a structured exception with the message; the
// host's handler here reads it and lets the export return.

#include "module/r20module.h"

#include <cwchar>

#include <windows.h>

namespace {

wchar_t g_seen[128];

LONG CALLBACK onException(EXCEPTION_POINTERS *info)
{
    const EXCEPTION_RECORD *record = info->ExceptionRecord;
    if (record->ExceptionCode != R20_ERROR_EXCEPTION || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    std::wcsncpy(g_seen, reinterpret_cast<const wchar_t *>(record->ExceptionInformation[0]), 127);
    return EXCEPTION_CONTINUE_EXECUTION;
}

} // namespace

bool errorReachesCaller(DBSyncXE_fn fn)
{
    void *handler = AddVectoredExceptionHandler(1, onException);
    g_seen[0] = L'\0';
    fn(0, 0, "THROW");
    RemoveVectoredExceptionHandler(handler);
    return std::wcscmp(g_seen, L"stand-in failure") == 0;
}
