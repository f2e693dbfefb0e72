/*
 * Converts text to and from the system's ANSI code page. Both directions call the API twice:
 * without a buffer to learn the length, then to fill a string of exactly that size.
 */
#include "session/ansi_codepage.h"

#include <windows.h>

namespace r20::session {

QString fromAnsi(const QByteArray &bytes)
{
    // The API reports a zero length as an error, so empty input is answered here.
    if (bytes.isEmpty())
        return {};
    // The explicit byte count means that n includes no terminator.
    const int n = MultiByteToWideChar(CP_ACP, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    QString out(n, Qt::Uninitialized);
    MultiByteToWideChar(CP_ACP, 0, bytes.constData(), int(bytes.size()), reinterpret_cast<wchar_t *>(out.data()), n);
    return out;
}

QByteArray toAnsi(const QString &text)
{
    if (text.isEmpty())
        return {};
    const auto *wide = reinterpret_cast<const wchar_t *>(text.utf16());
    // No "best fit": a character outside the code page is '?', never a look-alike.
    const int n = WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, int(text.size()), nullptr, 0, "?", nullptr);
    QByteArray out(n, Qt::Uninitialized);
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, int(text.size()), out.data(), n, "?", nullptr);
    return out;
}

} // namespace r20::session
