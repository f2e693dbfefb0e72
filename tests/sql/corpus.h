#pragma once

#include <QDir>
#include <QFile>
#include <QString>

#include <utility>
#include <vector>

#include <ostream>

// Readable QStrings in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace r20::sql::test {

// The module's statements as files: {file name, text}, sorted by name.
inline std::vector<std::pair<QString, QString>> corpus()
{
    std::vector<std::pair<QString, QString>> out;
    const QDir dir(QStringLiteral(R20_SQL_CORPUS_DIR));
    for (const QString &name : dir.entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            out.emplace_back(name, QString::fromUtf8(f.readAll()));
    }
    return out;
}

} // namespace r20::sql::test
