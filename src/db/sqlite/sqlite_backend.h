#pragma once

#include "db/backend.h"
#include "db/sqlite/embedded.h"

#include <QString>

#include <memory>

namespace r20::sql {
struct Translation;
}

namespace r20::db::sqlite {

// The embedded plant: one SQLite file, opened read-only unless the connection
// parameter "OpenMode" is "ReadWrite". Statements arrive in Oracle SQL and are
// translated; CLAUSULA_IN is a temporary table private to this session.
class SqliteBackend : public Backend {
public:
    explicit SqliteBackend(const ConnectionParams &params);
    ~SqliteBackend() override;

    void close() override;
    DataSet select(const QString &sql, const Params &params) override;
    void fetch(const QString &sql, const Params &params, RowSink &sink) override;
    qint64 execute(const QString &sql, const Params &params) override;
    void setCancelled(bool cancelled) override;
    StatementCacheFigures statementCache() const override;
    // A read transaction held from begin to end: the file's shared lock keeps
    // every writer's commit out until it ends (a writer waits, then fails with
    // the plant's busy message); CLAUSULA_IN and the session's other temporary
    // tables are still written inside it.
    void beginSnapshot() override;
    void endSnapshot() noexcept override;
    bool inSnapshot() const noexcept override;

    Session &session();
    Database &database();

    // The file path named by a "Database" value ("sqlite:" prefix removed).
    static QString pathOf(const QString &databaseValue);

private:
    DataSet selectTranslated(const QString &sql, const Params &params);
    void fetchTranslated(const QString &sql, const Params &params, RowSink &sink);
    std::vector<Field> describe(const sql::Translation &tr, Statement &stmt, const Params &params) const;
    qint64 executeTranslated(const QString &sql, const Params &params);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace r20::db::sqlite
