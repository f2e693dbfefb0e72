#pragma once

// Oracle SQL -> SQLite SQL for the embedded plant database. Pure text to text:
// this layer knows nothing of SQLite's API. The embedded backend gives it the
// plant's catalogue, runs what it returns and registers the functions of
// functions.h under the names the emitted text uses.

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <unordered_map>
#include <vector>

namespace r20::sql {

struct ColumnInfo {
    QString name;         // upper case
    QString declaredType; // as declared in Oracle terms: "NUMBER(10)", "VARCHAR2(60)", "DATE", "BLOB"
};

// What the embedded database holds: tables by Oracle name and the package
// routines it answers. Names are given and compared in upper case.
class Catalogue {
public:
    virtual ~Catalogue() = default;
    // Columns of SCHEMA.TABLE in declared order; nullopt when there is no such table.
    virtual std::optional<std::vector<ColumnInfo>> columns(const QString &schema, const QString &table) const = 0;
    // The SQLite function answering "SCHEMA.PACKAGE.NAME" or "SCHEMA.NAME"; nullopt when unknown.
    virtual std::optional<QString> routine(const QString &qualifiedName) const = 0;
};

// The table name the embedded database uses for SCHEMA.TABLE, ready to paste
// into SQLite text (quoted). Schema creation uses the same function.
QString sqliteTableName(const QString &schema, const QString &table);

struct Statement {
    QString sql;            // SQLite text; binds written :NAME in upper case
    QStringList parameters; // distinct bind names (upper case), in order of first appearance
};

struct Translation {
    enum class Kind { Select, Insert, Update, Delete, Block, SetRole };
    Kind kind = Kind::Select;
    std::vector<Statement> statements; // one, or one per call of an anonymous block
    QStringList columnNames;           // Select: result names as Oracle gives them
    QStringList columnTypes;           // Select: declared type when known ("DATE", "NUMBER(10,2)"); for an
                                       // expression its kind ("NUMBER", "VARCHAR2", "DATE"); else empty
    QStringList columnBinds;           // Select: the bind name when the column is only a bind (":DATA_PRODUCAO
                                       // DATA_PRODUCAO"): it takes the bound value's type; else empty
    // Select: inline views read from a temporary table of this session
    // rather than rebuilt by every run (see cachedView in the translator);
    // the caller fills each table, in this order, before running the text.
    struct CachedView {
        QString table; // temp-schema table name, as the text names it
        QString sql;   // the view's own SELECT (no binds)
    };
    std::vector<CachedView> views;
    QString role;                      // SetRole only
    QString password;                  // SetRole only; never echoed in messages
};

// Throws SqlTranslateError for text outside the subset, DbError("ORA-00942")
// for an unknown table, DbError("ORA-00904") for an unknown column and
// DbError("ORA-00918") for an ambiguous one.
Translation translate(const QString &oracleSql, const Catalogue &catalogue);

// Translations by statement text, for one catalogue. A statement that fails
// to translate is not kept (it throws again). SET ROLE is never kept: its
// text holds a password.
class TranslationCache {
public:
    explicit TranslationCache(const Catalogue &catalogue, std::size_t capacity = 512);
    std::shared_ptr<const Translation> translate(const QString &oracleSql);
    void clear();
    std::size_t size() const;

private:
    const Catalogue &m_catalogue;
    std::size_t m_capacity;
    mutable std::mutex m_mutex;
    std::unordered_map<QString, std::shared_ptr<const Translation>> m_entries;
};

// Bind names of a statement in order of first appearance, upper-cased, found
// by the lexer (never inside strings or comments).
QStringList parameterNames(const QString &oracleSql);

} // namespace r20::sql
