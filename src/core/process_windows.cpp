#include "core/process.h"

#include <string>

#include <windows.h>

namespace r20 {

void protectProcessMemory()
{
    // No crash dialog; a crash report, if the system sends one, without the heap.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
    using WerSetFlagsFn = HRESULT(WINAPI *)(DWORD);
    if (HMODULE kernel = GetModuleHandleW(L"kernel32.dll")) {
        if (auto werSetFlags = reinterpret_cast<WerSetFlagsFn>(
                reinterpret_cast<void *>(GetProcAddress(kernel, "WerSetFlags"))))
            werSetFlags(1 /* WER_FAULT_REPORTING_FLAG_NOHEAP */);
    }
}

void setUpConsole()
{
    // Our text is UTF-8; the console's code page is an OEM one by default.
    SetConsoleOutputCP(CP_UTF8);
    SetConsoleCP(CP_UTF8);
}

std::optional<QString> readHiddenLine(const QString &prompt)
{
    HANDLE in = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE)
        return std::nullopt;
    HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
    DWORD saved = 0;
    const bool isConsole = GetConsoleMode(in, &saved);
    if (!isConsole) {
        CloseHandle(in);
        if (out != INVALID_HANDLE_VALUE)
            CloseHandle(out);
        return std::nullopt;
    }
    SetConsoleMode(in, (saved | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) & ~DWORD(ENABLE_ECHO_INPUT));
    const std::wstring text = prompt.toStdWString();
    DWORD n = 0;
    if (out != INVALID_HANDLE_VALUE)
        WriteConsoleW(out, text.c_str(), DWORD(text.size()), &n, nullptr);
    std::wstring line;
    wchar_t buffer[256];
    bool ended = false;
    while (!ended) {
        DWORD got = 0;
        if (!ReadConsoleW(in, buffer, DWORD(std::size(buffer)), &got, nullptr) || got == 0)
            break;
        for (DWORD i = 0; i < got && !ended; ++i) {
            if (buffer[i] == L'\n')
                ended = true;
            else if (buffer[i] != L'\r')
                line.push_back(buffer[i]);
        }
        SecureZeroMemory(buffer, sizeof buffer);
    }
    SetConsoleMode(in, saved);
    if (out != INVALID_HANDLE_VALUE) {
        WriteConsoleW(out, L"\r\n", 2, &n, nullptr);
        CloseHandle(out);
    }
    CloseHandle(in);
    const QString result = QString::fromStdWString(line);
    SecureZeroMemory(line.data(), line.size() * sizeof(wchar_t));
    return result;
}

// Qt keeps a stack for its regular expressions' JIT in a thread_local whose
// destructor, in a 32-bit MinGW build, runs after the thread's emulated TLS
// block has been freed: a thread that matched with the JIT crashes as it ends
// (the report window's query thread did, in the host). Without the JIT that
// stack is never made. The setting is read once, at the first expression.
void prepareQt()
{
    if (qEnvironmentVariableIsEmpty("QT_ENABLE_REGEXP_JIT"))
        qputenv("QT_ENABLE_REGEXP_JIT", "0");
}

// The native platform, which needs no visible desktop, with FreeType's font
// engine: the default GDI engine rounds a font's metrics to whole pixels at
// the size the layout measures in (a pixel per millimetre), while FreeType's
// gives the design metrics, as on Linux, so a report lays out the same.
const char *qtPlatform(bool) { return "windows:fontengine=freetype"; }

} // namespace r20
