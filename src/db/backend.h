#pragma once

#include "db/dataset.h"
#include "db/params.h"
#include "db/statement_cache.h"

#include <memory>

namespace r20::db {

// One database session of a Connection. Implementations: the embedded SQLite
// plant (db/sqlite, Oracle SQL translated) and ODBC (db/odbc, statements sent as
// written). Every statement commits on its own, except inside a snapshot.
class Backend {
public:
    virtual ~Backend() = default;
    virtual void close() = 0;
    // Runs a statement and fetches every row it returns (none for DML and blocks).
    virtual DataSet select(const QString &sql, const Params &params) = 0;
    // Runs a statement; returns the number of rows it changed.
    virtual qint64 execute(const QString &sql, const Params &params) = 0;
    // Statements are prepared once per session and text, and re-bound on each run.
    virtual StatementCacheFigures statementCache() const { return {}; }

    // A snapshot: from beginSnapshot() to endSnapshot() every statement of the
    // session reads one committed state of the database, whatever others
    // commit meanwhile; what the session writes itself (its scratch lists) it
    // reads back. Snapshots do not nest. Throws DbError when none can begin.
    virtual void beginSnapshot() = 0;
    // Ends the snapshot, keeping what the session wrote in it. Never throws.
    virtual void endSnapshot() noexcept = 0;
    virtual bool inSnapshot() const noexcept = 0;
};

// What a "Database" (SERVER NAME) value names:
//   Plant      an embedded plant file: "sqlite:<path>", an existing file, or a
//              value that reads as a path (starts with "/", "./", "../" or "~",
//              or ends in ".plant"); empty counts here and fails as such;
//   Odbc       "odbc:<ODBC connection string>";
//   OracleNet  anything else: an Oracle net service name or connect descriptor,
//              reached through the Oracle ODBC driver named by the settings.
enum class BackendKind { Plant, Odbc, OracleNet };
BackendKind backendKindOf(const QString &database);

// Opens the backend that serves the connection's "Database" value. Throws
// DbError when it cannot.
std::unique_ptr<Backend> openBackend(const ConnectionParams &params);

} // namespace r20::db
