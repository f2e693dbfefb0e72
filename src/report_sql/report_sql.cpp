// The report's statements, read once from the resources built from the .sql files of src/report_sql.

#include "report_sql/report_sql.h"

#include "core/error.h"

#include <QDir>
#include <QFile>
#include <QHash>

// Registers the statements' resource; the static initialiser that does the same
// may run after a caller that reads a statement during static initialisation.
static void initStatementResources() { Q_INIT_RESOURCE(report_sql); }

namespace r20::report::sql {

namespace {

// Plain literals: the statements may be read during static initialisation.
constexpr char kFolder[] = ":/r20/report_sql";
constexpr QLatin1String kPieceMarker("-- @");

struct Statements {
    QHash<QString, QString> texts;
    QHash<QString, QHash<QString, QString>> pieces;
};

// The pieces of a file: each marker line names the lines that follow it, up to
// the next marker; what stands before the first marker is a comment.
QHash<QString, QString> piecesOf(const QString &text)
{
    QHash<QString, QString> out;
    QString name;
    QStringList lines;
    auto flush = [&] {
        if (!name.isEmpty())
            out.insert(name, lines.join(QLatin1Char('\n')));
        lines.clear();
    };
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(kPieceMarker)) {
            flush();
            name = line.mid(kPieceMarker.size()).trimmed();
        } else {
            lines << line;
        }
    }
    flush();
    return out;
}

const Statements &statements()
{
    // Built once; the resource is part of the library, so this cannot fail at
    // run time unless the build left a file out, which the tests catch.
    static const Statements all = [] {
        initStatementResources();
        Statements s;
        const QDir dir(QString::fromLatin1(kFolder));
        for (const QString &file : dir.entryList({QStringLiteral("*.sql")}, QDir::Files)) {
            QFile f(dir.filePath(file));
            if (!f.open(QIODevice::ReadOnly))
                continue;
            QString text = QString::fromUtf8(f.readAll());
            if (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            const QString name = file.chopped(4);
            s.pieces.insert(name, piecesOf(text));
            s.texts.insert(name, std::move(text));
        }
        return s;
    }();
    return all;
}

} // namespace

const QString &statement(QStringView name)
{
    const Statements &s = statements();
    const auto it = s.texts.constFind(name.toString());
    if (it == s.texts.cend())
        throw Error(QStringLiteral("O comando SQL \"%1\" não faz parte do relatório.").arg(name));
    return *it;
}

QStringList names()
{
    QStringList out;
    const Statements &s = statements();
    for (auto it = s.texts.cbegin(); it != s.texts.cend(); ++it)
        if (s.pieces.value(it.key()).isEmpty())
            out << it.key();
    out.sort();
    return out;
}

const QString &piece(QStringView name, QStringView piece)
{
    const Statements &s = statements();
    const auto file = s.pieces.constFind(name.toString());
    if (file != s.pieces.cend()) {
        const auto it = file->constFind(piece.toString());
        if (it != file->cend())
            return *it;
    }
    throw Error(QStringLiteral("O comando SQL \"%1\" não tem a parte \"%2\".").arg(name, piece));
}

} // namespace r20::report::sql
