#pragma once

// The daily log files of SaveLog.

#include <QDateTime>
#include <QString>

namespace r20::session {

// The host program's folder + "LogPDV" (the process's executable, not this library).
QString hostLogFolder();

// "Nome" + yymmdd + ".txt"; "Notificacoes_" stands for an empty Nome.
QString logFileName(const QString &Nome, const QDate &day);

// Appends msg to the day's file in `folder` (created with its parents; nothing
// is written, silently, when that fails). A msg holding "INICIO" is written as
// it is, one holding "FIM" is followed by an empty line, any other gets the
// "dd/mm/yyyy hh:mm:ss - " prefix. Lines end in CR LF, text in the ANSI code page.
// Throws r20::Error for a Nome that would leave the folder (a path separator,
// "..") and for any other input/output failure.
void writeLog(const QString &folder, const QDateTime &now, const QString &msg, const QString &Nome);

} // namespace r20::session
