/*
 * Gathers the report's statements and the corpus files into one sorted list, filling report texts
 * into the files on the way.
 */
#include "statements.h"

#include "report_sql/report_sql.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace r20::test {

QString withReportTexts(const QString &text)
{
    // "{{a}}" captures only a name, "{{a@b}}" a name and a piece; the second capture decides below
    // which lookup is used.
    static const QRegularExpression ref(QStringLiteral("\\{\\{([a-z_]+)(?:@([a-z_]+))?\\}\\}"));
    QString out;
    qsizetype last = 0;
    for (auto it = ref.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        out += text.mid(last, m.capturedStart() - last);
        out += m.hasCaptured(2) ? report::sql::piece(m.captured(1), m.captured(2)) : report::sql::statement(m.captured(1));
        last = m.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

std::vector<std::pair<QString, QString>> corpus()
{
    std::vector<std::pair<QString, QString>> out;
    for (const QString &name : report::sql::names())
        out.emplace_back(name + QStringLiteral(".sql"), report::sql::statement(name));
    const QDir dir(QStringLiteral(R20_SQL_CORPUS_DIR));
    for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        // A file that cannot be opened is left out, so looking it up by name fails as missing.
        if (f.open(QIODevice::ReadOnly))
            out.emplace_back(name, withReportTexts(QString::fromUtf8(f.readAll())));
    }
    std::sort(out.begin(), out.end());
    return out;
}

QString corpus(const QString &file)
{
    for (auto &[name, text] : corpus())
        if (name == file)
            return text;
    // ADD_FAILURE does not stop the test, so the caller carries on with an empty text.
    ADD_FAILURE() << "no statement " << file.toStdString();
    return {};
}

} // namespace r20::test
