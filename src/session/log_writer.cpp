#include "session/log_writer.h"

#include "core/error.h"
#include "core/file_system.h"
#include "core/format_settings.h"
#include "session/ansi_codepage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace r20::session {

namespace {

// One message is one line: a CR, LF or other control character in msg would
// let a caller forge further log lines.
QString oneLine(QString msg)
{
    for (QChar &c : msg) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && u <= 0x9F) || u == 0x2028 || u == 0x2029)
            c = QLatin1Char(' ');
    }
    return msg;
}

} // namespace

QString hostLogFolder()
{
    return QFileInfo(executableFilePath()).absolutePath() + QStringLiteral("/LogPDV");
}

QString logFileName(const QString &Nome, const QDate &day)
{
    return (Nome.isEmpty() ? QStringLiteral("Notificacoes_") : Nome) + day.toString(QStringLiteral("yyMMdd"))
        + QStringLiteral(".txt");
}

void writeLog(const QString &folder, const QDateTime &now, const QString &msg, const QString &Nome)
{
    if (Nome.contains(QLatin1Char('/')) || Nome.contains(QLatin1Char('\\')) || Nome.contains(QLatin1String(".."))
        || Nome.contains(QChar(0)))
        throw Error(QStringLiteral("Nome de arquivo de log inválido."));

    if (!QDir().mkpath(folder))
        return;

    const QString text = oneLine(msg);
    QByteArray out;
    if (text.contains(QLatin1String("INICIO"))) {
        out = toAnsi(text) + "\r\n";
    } else if (text.contains(QLatin1String("FIM"))) {
        out = toAnsi(text) + "\r\n\r\n";
    } else {
        out = toAnsi(FormatSettings::current().formatDateTime(now) + QStringLiteral(" - ") + text) + "\r\n";
    }

    QFile file(folder + QLatin1Char('/') + logFileName(Nome, now.date()));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw Error(QStringLiteral("Erro de E/S ao abrir %1: %2").arg(file.fileName(), file.errorString()));
    // An append keeps the lines of other writers; a failed one is cut back so
    // that the file stays as it was, never with half a line.
    const qint64 before = file.size();
    if (file.write(out) != out.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.resize(before);
        throw Error(QStringLiteral("Erro de E/S ao gravar %1: %2").arg(file.fileName(), reason));
    }
}

} // namespace r20::session
