// Loads the real r20module.dll as the plant's 32-bit program does and calls
// its four exports from inline assembly with the host's conventions, in the
// contracted order, against a plant: a refused connection, the connection,
// the company, the report window (non-modal, then modal), LibExit, then an
// export after LibExit, which must fail with a message and crash nothing.
// Prints one line per check and "N passed, N failed"; exit status 1 on a failure.
//
// usage: export_harness --module DLL --server PLANT --user USER  (password: R20_PASSWORD)

#include "module/r20module.h"

#include "host_calls.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include <windows.h>

#include <shellapi.h>

using namespace abi32;

namespace {

int passed = 0, failed = 0;

void check(bool ok, const std::string &what)
{
    std::printf("%s: %s\n", ok ? "ok" : "FAILED", what.c_str());
    std::fflush(stdout);
    (ok ? passed : failed) += 1;
}

std::wstring g_error;
bool g_raised = false;

LONG CALLBACK onException(EXCEPTION_POINTERS *info)
{
    const EXCEPTION_RECORD *record = info->ExceptionRecord;
    if (record->ExceptionCode != R20_ERROR_EXCEPTION || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    g_error = reinterpret_cast<const wchar_t *>(record->ExceptionInformation[0]);
    g_raised = true;
    return EXCEPTION_CONTINUE_EXECUTION;
}

void clearError()
{
    g_error.clear();
    g_raised = false;
}

std::string utf8(const std::wstring &text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

std::string ansi(const std::wstring &text)
{
    const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), nullptr, 0, "?", nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), int(text.size()), out.data(), n, "?", nullptr);
    return out;
}

// The visible top-level windows of this thread whose title holds "R20".
BOOL CALLBACK countReportWindows(HWND window, LPARAM count)
{
    wchar_t title[256] = {};
    GetWindowTextW(window, title, 255);
    if (IsWindowVisible(window) && std::wcsstr(title, L"R20"))
        ++*reinterpret_cast<int *>(count);
    return TRUE;
}

int reportWindows()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), countReportWindows, reinterpret_cast<LPARAM>(&count));
    return count;
}

BOOL CALLBACK closeVisible(HWND window, LPARAM)
{
    if (IsWindowVisible(window))
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

void pump(DWORD ms)
{
    const DWORD end = GetTickCount() + ms;
    MSG message;
    while (GetTickCount() < end) {
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(20);
    }
}

int g_seenInModalLoop = 0;

// Runs inside the module's modal loop: notes the window, then closes it.
void CALLBACK closeFromTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    g_seenInModalLoop = std::max(g_seenInModalLoop, reportWindows());
    EnumThreadWindows(GetCurrentThreadId(), closeVisible, 0);
    (void)id;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring modulePath = L"r20module.dll", server, user;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::wstring name = argv[i];
        if (name == L"--module") modulePath = argv[i + 1];
        else if (name == L"--server") server = argv[i + 1];
        else if (name == L"--user") user = argv[i + 1];
    }
    const wchar_t *password = _wgetenv(L"R20_PASSWORD");
    if (server.empty() || user.empty() || !password) {
        std::fputs("usage: export_harness --module DLL --server PLANT --user USER (R20_PASSWORD set)\n", stderr);
        return 2;
    }
    AddVectoredExceptionHandler(1, onException);

    HMODULE library = LoadLibraryW(modulePath.c_str());
    check(library != nullptr, "LoadLibrary(" + utf8(modulePath) + ")");
    if (!library)
        return 1;
    void *dbSync = reinterpret_cast<void *>(GetProcAddress(library, "DBSyncXE"));
    void *setEmpresa = reinterpret_cast<void *>(GetProcAddress(library, "SetEmpresa"));
    void *report = reinterpret_cast<void *>(GetProcAddress(library, "Ex_F_RRastreabilidadeSinteseDesossaV6"));
    void *libExit = reinterpret_cast<void *>(GetProcAddress(library, "LibExit"));
    check(dbSync && setEmpresa && report && libExit, "the four exports resolve by their undecorated names");
    check(!GetProcAddress(library, "SetEmpresa@8") && !GetProcAddress(library, "_SetEmpresa@8"),
          "no decorated name is exported");
    if (!dbSync || !setEmpresa || !report || !libExit)
        return 1;

    auto callSetEmpresa = [&](double value) {
        std::uint32_t halves[2];
        std::memcpy(halves, &value, sizeof halves);
        return hostCallStdDouble(setEmpresa, halves[0], halves[1]);
    };
    auto text = [&](const std::wstring &pass) {
        return ansi(L"SERVER NAME=" + server + L"\r\nUSER NAME=" + user + L"\r\nPASSWORD=" + pass
                    + L"\r\nDEFAULT COMPANY=1\r\n");
    };

    // A refused login: the error reaches the host, the stack is intact.
    clearError();
    std::string wrong = text(std::wstring(password) + L"-errada");
    std::int32_t moved = hostCallRegister(dbSync, 0xDEADBEEF, 0x0BADF00D, std::uint32_t(std::uintptr_t(wrong.c_str())));
    check(moved == 0 && g_raised && !g_error.empty(),
          "DBSyncXE with a wrong password raises its error to the host: \"" + utf8(g_error) + "\"");

    clearError();
    std::string right = text(password);
    moved = hostCallRegister(dbSync, 0xDEADBEEF, 0x0BADF00D, std::uint32_t(std::uintptr_t(right.c_str())));
    check(moved == 0 && !g_raised, "DBSyncXE connects (register convention, plain return)" +
                                       (g_raised ? ": " + utf8(g_error) : std::string()));

    clearError();
    moved = callSetEmpresa(1.0);
    check(moved == 0 && !g_raised, "SetEmpresa(1) (standard call, 8 bytes removed)" +
                                       (g_raised ? ": " + utf8(g_error) : std::string()));

    // Non-modal: the flag's low byte is 0 whatever the rest of EDX holds.
    clearError();
    moved = hostCallRegister(report, 0xCAFEBABE, 0xFFFFFF00, 0x55555555);
    pump(1500);
    const int shown = reportWindows();
    check(moved == 0 && !g_raised && shown >= 1,
          "the report export opens the window non-modally (" + std::to_string(shown) + " window(s) titled R20)" +
              (g_raised ? ": " + utf8(g_error) : std::string()));
    EnumThreadWindows(GetCurrentThreadId(), closeVisible, 0);
    pump(1000);
    check(reportWindows() == 0, "the non-modal window closes");

    // Modal: the export returns once the window is closed (by a timer served by the module's loop).
    clearError();
    const UINT_PTR timer = SetTimer(nullptr, 0, 4000, closeFromTimer);
    moved = hostCallRegister(report, 0xCAFEBABE, 0x12345601, 0x55555555);
    KillTimer(nullptr, timer);
    check(moved == 0 && !g_raised && g_seenInModalLoop >= 1,
          "the report export opens the window modally and returns when it closes" +
              (g_raised ? ": " + utf8(g_error) : std::string()));

    clearError();
    moved = hostCallPlain(libExit);
    check(moved == 0 && !g_raised, "LibExit (plain call)");

    // Outside the contract: an export after LibExit fails with a message, and nothing crashes.
    clearError();
    moved = callSetEmpresa(2.0);
    check(moved == 0 && g_raised && g_error.find(L"LibExit") != std::wstring::npos,
          "SetEmpresa after LibExit is an error: \"" + utf8(g_error) + "\"");

    clearError();
    moved = hostCallPlain(libExit);
    check(moved == 0 && !g_raised, "a second LibExit releases nothing and returns");

    check(FreeLibrary(library) != 0, "FreeLibrary");
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
