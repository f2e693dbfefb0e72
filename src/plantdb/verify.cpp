#include "plantdb/verify.h"

#include "core/error.h"
#include "core/stop.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/schema.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace r20::plantdb {

namespace {

// SQLite's file header: its first 100 bytes.
struct Header {
    bool isSqlite = false;
    qint64 pageSize = 0;
    qint64 pages = 0; // 0 when the header does not say
};

Header readHeader(const QString &path)
{
    Header h;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return h;
    const QByteArray bytes = file.read(100);
    if (bytes.size() < 100 || !bytes.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return h;
    h.isSqlite = true;
    auto be = [&](int at, int count) {
        quint64 v = 0;
        for (int i = 0; i < count; ++i)
            v = (v << 8) | quint8(bytes[at + i]);
        return qint64(v);
    };
    h.pageSize = be(16, 2) == 1 ? 65536 : be(16, 2);
    // The page count is valid only when written by the same change as the counter.
    if (be(92, 4) == be(24, 4))
        h.pages = be(28, 4);
    return h;
}

// One finding of SQLite's integrity check in Portuguese. The check names
// pages, rows and indexes; its wording is SQLite's own, so each known form is
// matched and said again, and an unknown one is named by its page.
QString described(const QString &finding)
{
    struct Form {
        const char *pattern;
        const char *text; // %1.. the pattern's groups
    };
    static const Form forms[] = {
        {R"(^row (\d+) missing from index (\S+))", "a linha %1 da tabela falta no índice %2"},
        {R"(^wrong # of entries in index (\S+))", "o índice %1 não tem o mesmo número de linhas que a sua tabela"},
        {R"(^non-unique entry in index (\S+))", "o índice único %1 tem entradas repetidas"},
        {R"(^NULL value in (\S+))", "há valor nulo na coluna obrigatória %1"},
        {R"(^CHECK constraint failed in (\S+))", "uma restrição de verificação da tabela %1 não é cumprida"},
        {R"(^Page (\d+):? (?:is )?never used)", "a página %1 não pertence a nenhuma tabela (espaço perdido)"},
        {R"(^Multiple uses for byte \d+ of page (\d+))", "a página %1 tem dados sobrepostos"},
        {R"(^Fragmentation of \d+ bytes reported as \d+ on page (\d+))", "a página %1 tem o espaço livre mal contado"},
        {R"(^(\d+) of \d+ pages missing from overflow list starting at (\d+))",
         "faltam %1 páginas de continuação de um valor longo (a partir da página %2)"},
        {R"(^2nd reference to page (\d+))", "a página %1 é usada por duas tabelas ou índices"},
        {R"(^invalid page number (-?\d+))", "há referência à página %1, que não existe no arquivo"},
        {R"(^failed to get page (\d+))", "a página %1 não pode ser lida"},
        {R"(^Freelist: )", "a lista de páginas livres está danificada"},
        {R"(^Main freelist: )", "a lista de páginas livres está danificada"},
    };
    // "Tree 5 page 9 cell 2: ..." (older: "On tree page 9 cell 2: ..."): where, then what.
    static const QRegularExpression where(QStringLiteral(R"(^(?:Tree \d+ page|On tree page|On page|Page) (\d+)(?: cell \d+| at right child| right child)?: (.*)$)"));
    QString page;
    QString what = finding.trimmed();
    if (const auto m = where.match(what); m.hasMatch()) {
        page = m.captured(1);
        what = m.captured(2);
    }
    for (const Form &form : forms) {
        const QRegularExpression re(QString::fromLatin1(form.pattern));
        const QRegularExpressionMatch m = re.match(what);
        if (!m.hasMatch())
            continue;
        QString text = QString::fromUtf8(form.text);
        for (int g = 1; g <= m.lastCapturedIndex(); ++g)
            text = text.arg(m.captured(g));
        return page.isEmpty() ? text : QStringLiteral("página %1: %2").arg(page, text);
    }
    static const QRegularExpression anyPage(QStringLiteral(R"(\bpage (\d+))"), QRegularExpression::CaseInsensitiveOption);
    if (page.isEmpty())
        if (const auto m = anyPage.match(what); m.hasMatch())
            page = m.captured(1);
    if (!page.isEmpty())
        return QStringLiteral("a página %1 está danificada (sua estrutura não é a que o SQLite gravou)").arg(page);
    return QStringLiteral("a estrutura do arquivo está danificada num ponto que a verificação não localiza");
}

// SQLite found a page it cannot read: corrupt, missing (a short read), or
// not a page of a database at all.
bool isDamage(const DbError &e)
{
    if (!e.code().startsWith(QLatin1String("SQLITE-")))
        return false;
    const int rc = e.code().mid(7).toInt();
    return (rc & 0xff) == 11 || (rc & 0xff) == 26 || rc == 522;
}

// Runs one integrity check and says each finding in Portuguese.
void integrityCheck(db::sqlite::Database &db, const QString &pragma, QStringList &problems)
{
    db::sqlite::Statement integrity = db.prepare(pragma);
    while (integrity.step()) {
        const QString finding = integrity.column(0).toString();
        for (const QString &line : finding.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            if (line != QLatin1String("ok") && !line.startsWith(QLatin1String("*** in database")))
                problems << described(line);
    }
}

} // namespace

PlantCheck verifyPlantFile(const QString &path, int maxProblems)
{
    PlantCheck check;
    const QFileInfo info(path);
    if (!info.exists()) {
        check.problems << QStringLiteral("o arquivo não existe");
        return check;
    }
    if (!info.isFile()) {
        check.problems << QStringLiteral("não é um arquivo comum (uma pasta ou um dispositivo)");
        return check;
    }
    if (info.size() == 0) {
        check.problems << QStringLiteral("o arquivo está vazio");
        return check;
    }
    const Header header = readHeader(path);
    if (!header.isSqlite) {
        check.problems << QStringLiteral("o arquivo não é um banco de dados SQLite (não é uma base da planta)");
        return check;
    }
    check.pageSize = header.pageSize;
    check.pages = header.pages;
    if (header.pages > 0 && header.pageSize > 0 && info.size() < header.pages * header.pageSize)
        check.problems << QStringLiteral("o arquivo está truncado: tem %1 bytes, e o seu cabeçalho diz %2 páginas de %3 bytes "
                                         "(%4 bytes); faltam %5 bytes do fim")
                              .arg(info.size())
                              .arg(header.pages)
                              .arg(header.pageSize)
                              .arg(header.pages * header.pageSize)
                              .arg(header.pages * header.pageSize - info.size());
    check.interruptedWriteUndone = QFileInfo(path + QStringLiteral("-journal")).size() > 0;

    try {
        // Opening rolls back what a killed writer left (in place, or in a private copy).
        db::sqlite::Database db(path, db::sqlite::Database::Mode::ReadOnly);

        // Every page, every table against its indexes, every NOT NULL column.
        try {
            integrityCheck(db, QStringLiteral("PRAGMA integrity_check(%1)").arg(std::max(1, maxProblems)), check.problems);
        } catch (const DbError &e) {
            if (!isDamage(e))
                throw;
            // The check stopped on a page it cannot read: table by table, so
            // that what is damaged gets its name.
            QStringList names;
            try {
                db::sqlite::Statement list = db.prepare(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table'"));
                while (list.step())
                    names << list.column(0).toString();
            } catch (const DbError &catalogue) {
                if (!isDamage(catalogue))
                    throw;
                check.problems << QStringLiteral("o catálogo do arquivo (a lista das suas tabelas) está danificado");
            }
            for (const QString &name : names) {
                QString quoted = name;
                quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
                try {
                    integrityCheck(db, QStringLiteral("PRAGMA integrity_check(\"%1\")").arg(quoted), check.problems);
                } catch (const DbError &table) {
                    if (!isDamage(table))
                        throw;
                    check.problems << QStringLiteral("a tabela %1 (ou um dos seus índices) está danificada e não pode ser lida").arg(name);
                }
            }
            if (check.problems.isEmpty())
                check.problems << described(QString());
        }

        // The plant's own tables, by the names the module reads.
        QSet<QString> present;
        db::sqlite::Statement names = db.prepare(QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table'"));
        while (names.step())
            present.insert(names.column(0).toString().toUpper());
        for (const TableDef &t : tables()) {
            const QString name = QStringLiteral("%1.%2").arg(QLatin1String(t.schema), QLatin1String(t.table));
            if (present.contains(name))
                ++check.plantTables;
        }
        if (check.plantTables == 0)
            check.problems << QStringLiteral("o arquivo é um banco de dados SQLite, mas não tem as tabelas da planta");
        else if (check.plantTables < int(tables().size()))
            check.problems << QStringLiteral("faltam %1 das %2 tabelas da planta")
                                  .arg(int(tables().size()) - check.plantTables)
                                  .arg(tables().size());
        if (!present.contains(QStringLiteral("R20_USERS")))
            check.problems << QStringLiteral("falta a tabela dos usuários da planta (R20_USERS)");
    } catch (const DbError &e) {
        throwIfStopped(); // a stop request is no finding
        const int rc = e.code().startsWith(QLatin1String("SQLITE-")) ? e.code().mid(7).toInt() : 0;
        if ((rc & 0xff) == 5 || (rc & 0xff) == 6) {
            check.busy = true;
            check.problems << QStringLiteral("outro programa está gravando a planta; verifique de novo quando ele terminar");
        } else if (isDamage(e)) {
            check.problems << QStringLiteral("o arquivo não pode ser lido até o fim: há páginas danificadas ou faltando");
        } else {
            // Not a database, or not readable at all: the backend's own words.
            check.problems << e.message();
        }
    }
    check.problems.removeDuplicates();
    check.sound = check.problems.isEmpty();
    return check;
}

} // namespace r20::plantdb
