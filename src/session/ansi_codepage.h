#pragma once

// The host speaks the Windows ANSI code page: the connection text arrives in
// it and the log files are written in it. On Windows that is the system's
// (ansi_codepage_windows.cpp); elsewhere Windows-1252, a Brazilian Windows's
// (ansi_codepage_posix.cpp).

#include <QByteArray>
#include <QString>

namespace r20::session {

QString fromAnsi(const QByteArray &bytes);
// Characters outside the code page become '?'.
QByteArray toAnsi(const QString &text);

} // namespace r20::session
