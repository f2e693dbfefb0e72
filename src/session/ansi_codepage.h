#pragma once

// The host speaks the Windows ANSI code page (Windows-1252): the connection
// text arrives in it and the log files are written in it.

#include <QByteArray>
#include <QString>

namespace r20::session {

QString fromAnsi(const QByteArray &bytes);
// Characters outside the code page become '?'.
QByteArray toAnsi(const QString &text);

} // namespace r20::session
