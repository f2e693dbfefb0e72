#include "module/host_errors.h"

#include "module/r20module.h"

#include <exception>
#include <string>

#include <windows.h>

namespace r20::module {

namespace {

// The last failure's message, kept until the next failure: the exception's
// arguments point here.
std::wstring g_message;
std::string g_messageAnsi;

std::wstring fromUtf8(const char *text)
{
    const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::wstring out(n > 0 ? std::size_t(n - 1) : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_UTF8, 0, text, -1, out.data(), n);
    return out;
}

std::string toAnsi(const std::wstring &text)
{
    const int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, "?", nullptr);
    std::string out(n > 0 ? std::size_t(n - 1) : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, out.data(), n, "?", nullptr);
    return out;
}

} // namespace

void runForHost(ExportBody body, void *context)
{
    bool failed = false;
    try {
        body(context);
    } catch (const std::exception &e) {
        // Every message of ours is UTF-8 (r20::Error's what()).
        g_message = fromUtf8(e.what());
        failed = true;
    } catch (...) {
        g_message = L"Erro desconhecido no módulo R20.";
        failed = true;
    }
    if (!failed)
        return;
    // Raised outside the handler, with no C++ object alive in this frame: a
    // host that unwinds past it loses nothing, and one that continues comes
    // back here and the export returns.
    g_messageAnsi = toAnsi(g_message);
    OutputDebugStringW(g_message.c_str());
    const ULONG_PTR arguments[2] = {reinterpret_cast<ULONG_PTR>(g_message.c_str()),
                                    reinterpret_cast<ULONG_PTR>(g_messageAnsi.c_str())};
    RaiseException(R20_ERROR_EXCEPTION, 0, 2, arguments);
}

} // namespace r20::module
