// r20-host.exe: a plain Win32 program that loads the report module as the
// plant's application does (LoadLibrary, GetProcAddress) and calls its four
// exports with the host's calling conventions: DBSyncXE, SetEmpresa, the report
// export, LibExit. It links no Qt: the module brings its own. A failing export
// (a structured exception carrying the message, see r20module.h) is shown in
// an error box and on stderr; exit status 1.

#include "module/r20module.h"

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <optional>
#include <string>
#include <vector>

#include <windows.h>

#include <shellapi.h>

namespace {

// Converts in two calls: the first, with no buffer, returns the byte count n, the second fills a
// string of that size. The count differs from the number of characters as soon as an accent
// appears: L"não" has 3 characters but takes 4 bytes, since ã needs two.
void printError(const std::wstring &text)
{
    // UTF-8 on stderr, whatever the console's code page.
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr, nullptr);
    // The length passed to both calls leaves out the terminator, so n does too; std::string adds
    // the zero that fputs stops at.
    std::string bytes(std::size_t(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), bytes.data(), n, nullptr, nullptr);
    std::fputs(bytes.c_str(), stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
}

// Goes to stderr even for --help. It only prints; the caller picks the exit status, 0 for --help
// and 2 for a wrong command line.
void usage()
{
    printError(L"uso: r20-host [--module DLL] (--connection ARQUIVO | --server SERVIDOR --user USUÁRIO [--company N])\n"
               L"               [--non-modal] [--close-after MS]\n"
               L"  --connection ARQUIVO  o texto de conexão como o hospedeiro o entrega (linhas NOME=VALOR no código\n"
               L"                        de página ANSI do sistema)\n"
               L"  --server/--user       monta o texto (SERVIDOR: um arquivo de planta, odbc:<cadeia de conexão> ou um\n"
               L"                        nome de serviço do Oracle); a senha vem de R20_PASSWORD ou é pedida\n"
               L"  --company N           DEFAULT COMPANY do texto montado e a empresa passada a SetEmpresa\n"
               L"  --non-modal           abre a janela do relatório sem ser modal e roda até ela fechar\n"
               L"  --close-after MS      fecha as janelas do módulo após MS milissegundos (execuções sem usuário)\n"
               L"  --module DLL          o módulo (padrão: r20module.dll ao lado deste programa)");
}

// The error an export raised, if any, since the last call of takeError().
std::optional<std::wstring> g_error;

// Runs inside RaiseException, before the search for frame handlers. Exceptions with another code,
// or without a parameter, are passed on untouched, so a real crash such as an access violation
// still takes its usual course. For the module's own code it stores the message and lets execution
// continue, which makes RaiseException return to the module.
LONG CALLBACK onException(EXCEPTION_POINTERS *info)
{
    const EXCEPTION_RECORD *record = info->ExceptionRecord;
    if (record->ExceptionCode != R20_ERROR_EXCEPTION || record->NumberParameters < 1)
        return EXCEPTION_CONTINUE_SEARCH;
    // Copies the text into a host string at once, so the message no longer depends on the module's
    // pointer. A second raise before takeError() replaces the first.
    g_error = reinterpret_cast<const wchar_t *>(record->ExceptionInformation[0]);
    // The module has cleaned up already; the export returns to us.
    return EXCEPTION_CONTINUE_EXECUTION;
}

std::optional<std::wstring> takeError()
{
    // Moving out of an optional leaves it engaged with a moved-from string, so the reset below is
    // what marks the error as taken. Without it the next check would report a failure again, with
    // an empty message.
    std::optional<std::wstring> error = std::move(g_error);
    g_error.reset();
    return error;
}

std::string toAnsi(const std::wstring &text)
{
    // WideCharToMultiByte treats a length of 0 as an error, so empty text is answered here.
    if (text.empty())
        return {};
    // Without best fit, a character the code page lacks becomes "?" instead of a similar-looking
    // letter. Both calls need the same flags and default character, or the size found here might
    // not match the bytes written.
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), int(text.size()), nullptr, 0, "?",
                                      nullptr);
    std::string out(std::size_t(n), '\0');
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, text.c_str(), int(text.size()), out.data(), n, "?", nullptr);
    return out;
}

// Reads one line from standard input, whether typed at a console or redirected. GetConsoleMode
// succeeds only on a console handle, which is how the two cases are told apart. The prompt goes to
// stderr and leaves stdout alone.
std::wstring askPassword()
{
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    const bool console = GetConsoleMode(in, &mode);
    std::fputs("Senha: ", stderr);
    std::fflush(stderr);
    std::wstring password;
    if (console) {
        // Line input lets the user correct typing before Enter; echo is taken out so the password
        // does not show. The saved mode is put back after the loop, because the console outlives
        // this process and would otherwise stay without echo.
        SetConsoleMode(in, (mode | ENABLE_LINE_INPUT) & ~DWORD(ENABLE_ECHO_INPUT));
        wchar_t c;
        DWORD got = 0;
        // Enter arrives as CR LF: the CR is skipped and the LF ends the line. End of input or a
        // failed read also ends it, keeping what was read so far.
        while (ReadConsoleW(in, &c, 1, &got, nullptr) && got == 1 && c != L'\n')
            if (c != L'\r')
                password.push_back(c);
        SetConsoleMode(in, mode);
    } else {
        char c;
        DWORD got = 0;
        std::string line;
        while (ReadFile(in, &c, 1, &got, nullptr) && got == 1 && c != '\n')
            if (c != '\r')
                line.push_back(c);
        password.assign(line.begin(), line.end());
    }
    std::fputs("\n", stderr);
    return password;
}

// DEFAULT COMPANY of a connection text, read by the module's rules: lines
// split at CR LF, CR or LF, the name before the first '=' compared without
// regard to case, the first line of a name counts.
std::optional<double> companyIn(const std::string &text)
{
    // start is the first character of the current line. Text that ends in a line break leads to
    // one last empty line, which has no '=' and ends the loop.
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(start, end - start);
        const std::size_t eq = line.find('=');
        // The name is compared by length, as it has no terminator of its own. For "Default
        // Company=3" eq is 15, the 15 characters match, and the value is "3".
        if (eq != std::string::npos && CompareStringA(LOCALE_INVARIANT, NORM_IGNORECASE, line.c_str(), int(eq),
                                                      "DEFAULT COMPANY", -1) == CSTR_EQUAL) {
            char *rest = nullptr;
            const std::string value = line.substr(eq + 1);
            const double company = std::strtod(value.c_str(), &rest);
            // The first matching line decides even when its value is bad: "3x" leaves rest at the
            // "x" and gives no company, and later lines are not tried.
            if (value.empty() || (rest && *rest))
                return std::nullopt;
            return company;
        }
        if (end >= text.size())
            break;
        // CR LF counts as one break, so the step is 2 there and 1 for a lone CR or LF.
        start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return std::nullopt;
}

BOOL CALLBACK closeVisible(HWND window, LPARAM)
{
    // Posted, not sent, so the enumeration does not wait for a window to finish closing. Hidden
    // windows are skipped.
    if (IsWindowVisible(window))
        PostMessageW(window, WM_CLOSE, 0, 0);
    return TRUE;
}

// --close-after: a thread timer, served by whichever message loop runs (the
// module's modal one included); each tick closes the visible windows of this
// thread, the preview first, then the report window, then an error box.
void CALLBACK closeWindows(HWND, UINT, UINT_PTR, DWORD) { EnumThreadWindows(GetCurrentThreadId(), closeVisible, 0); }

BOOL CALLBACK findVisible(HWND window, LPARAM found)
{
    // Returning FALSE ends the enumeration at the first hit. EnumThreadWindows then returns FALSE
    // as well, so the answer travels through the bool behind found and not through its result.
    if (IsWindowVisible(window)) {
        *reinterpret_cast<bool *>(found) = true;
        return FALSE;
    }
    return TRUE;
}

bool anyWindowVisible()
{
    bool found = false;
    EnumThreadWindows(GetCurrentThreadId(), findVisible, reinterpret_cast<LPARAM>(&found));
    return found;
}

// The standard error box as well as stderr: a user who started the host from
// a shortcut sees why it stopped.
void reportError(const std::wstring &message)
{
    printError(L"r20-host: " + message);
    MessageBoxW(nullptr, message.c_str(), L"R20", MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

std::wstring moduleBesideHost()
{
    std::vector<wchar_t> path(MAX_PATH);
    DWORD n = 0;
    // A result as large as the buffer means the path was cut off, so the buffer doubles, 260 to
    // 520 and on, until the path fits with its terminator.
    while ((n = GetModuleFileNameW(nullptr, path.data(), DWORD(path.size()))) >= path.size())
        path.resize(path.size() * 2);
    std::wstring self(path.data(), n);
    // Keeps everything up to and including the last separator: C:\r20\r20-host.exe gives
    // C:\r20\r20module.dll.
    return self.substr(0, self.find_last_of(L"\\/") + 1) + L"r20module.dll";
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring modulePath = moduleBesideHost();
    std::wstring connectionFile, server, user;
    std::optional<double> company;
    bool modal = true;
    int closeAfterMs = -1;

    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        // Takes the value after an option and moves i, captured by reference, onto it, so the
        // loop's own ++i goes on to the next option. An option at the end of the line with no
        // value prints the usage and exits with 2.
        auto next = [&]() -> std::wstring {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == L"--module") modulePath = next();
        else if (arg == L"--connection") connectionFile = next();
        else if (arg == L"--server") server = next();
        else if (arg == L"--user") user = next();
        else if (arg == L"--company") company = std::wcstod(next().c_str(), nullptr);
        else if (arg == L"--non-modal") modal = false;
        else if (arg == L"--close-after") closeAfterMs = std::wcstol(next().c_str(), nullptr, 10);
        else if (arg == L"--help" || arg == L"-h") {
            usage();
            return 0;
        } else {
            printError(L"r20-host: argumento desconhecido " + arg);
            usage();
            return 2;
        }
    }
    // The arguments that were kept are copies in std::wstring, so the array can go.
    LocalFree(argv);

    std::string text;
    // --connection wins when --server and --user are given too.
    if (!connectionFile.empty()) {
        HANDLE file = CreateFileW(connectionFile.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            reportError(L"não foi possível ler " + connectionFile);
            return 1;
        }
        char buffer[4096];
        DWORD got = 0;
        while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
            text.append(buffer, got);
        CloseHandle(file);
        // --company takes precedence over the file for SetEmpresa, but the text itself stays as
        // read: with DEFAULT COMPANY=2 in the file and --company 5, DBSyncXE gets the 2 and
        // SetEmpresa the 5.
        if (!company)
            company = companyIn(text);
    } else if (!server.empty() && !user.empty()) {
        const wchar_t *env = _wgetenv(L"R20_PASSWORD");
        const std::wstring password = env ? std::wstring(env) : askPassword();
        std::wstring wide = L"SERVER NAME=" + server + L"\r\nUSER NAME=" + user + L"\r\nPASSWORD=" + password + L"\r\n";
        if (company) {
            wchar_t number[64];
            // %.15g writes a whole company without a decimal part: 3.0 becomes "3".
            std::swprintf(number, 64, L"%.15g", *company);
            wide += L"DEFAULT COMPANY=" + std::wstring(number) + L"\r\n";
        }
        text = toAnsi(wide);
        // This text holds the password. SecureZeroMemory is used because a compiler may drop a
        // plain memset on memory that is not read again.
        SecureZeroMemory(wide.data(), wide.size() * sizeof(wchar_t));
    } else {
        usage();
        return 2;
    }

    HMODULE library = LoadLibraryW(modulePath.c_str());
    if (!library) {
        reportError(L"não foi possível carregar " + modulePath + L" (erro " + std::to_wstring(GetLastError()) + L")");
        return 1;
    }
    const auto dbSync = reinterpret_cast<DBSyncXE_fn>(reinterpret_cast<void *>(GetProcAddress(library, "DBSyncXE")));
    const auto setEmpresa = reinterpret_cast<SetEmpresa_fn>(reinterpret_cast<void *>(GetProcAddress(library, "SetEmpresa")));
    const auto report = reinterpret_cast<Ex_F_RRastreabilidadeSinteseDesossaV6_fn>(
        reinterpret_cast<void *>(GetProcAddress(library, "Ex_F_RRastreabilidadeSinteseDesossaV6")));
    const auto libExit = reinterpret_cast<LibExit_fn>(reinterpret_cast<void *>(GetProcAddress(library, "LibExit")));
    if (!dbSync || !setEmpresa || !report || !libExit) {
        reportError(modulePath + L" não tem uma das quatro exportações");
        return 1;
    }

    // Has to be in place before the first export is called. The 1 puts it ahead of handlers
    // registered earlier, so it sees the module's exception first.
    AddVectoredExceptionHandler(1, onException);
    if (closeAfterMs >= 0)
        SetTimer(nullptr, 0, UINT(closeAfterMs), closeWindows);

    int status = 0;
    // To be called after each export: shows a pending error, sets the exit status to 1 and tells
    // the caller to skip the exports that remain.
    auto failed = [&] {
        if (std::optional<std::wstring> error = takeError()) {
            reportError(*error);
            status = 1;
            return true;
        }
        return false;
    };
    dbSync(0, 0, text.c_str());
    SecureZeroMemory(text.data(), text.size());
    if (!failed()) {
        setEmpresa(company.value_or(0.0));
        if (!failed()) {
            report(0, modal ? 1 : 0);
            if (!failed() && !modal) {
                // The plant's application keeps running its own message loop.
                MSG message;
                // Visibility is tested before GetMessageW, which blocks: once the last window has
                // closed there may be no further message to wake it. WM_QUIT (0) and an error (-1)
                // end the loop too.
                while (anyWindowVisible() && GetMessageW(&message, nullptr, 0, 0) > 0) {
                    TranslateMessage(&message);
                    DispatchMessageW(&message);
                }
            }
        }
    }
    // Runs after a failure as well, and before FreeLibrary, while the module's code is still
    // mapped. An error it raises is collected by the check that follows and also turns the status
    // to 1.
    libExit();
    failed();
    FreeLibrary(library);
    return status;
}
