#pragma once

#include "db/dataset.h"
#include "db/params.h"
#include "db/statement_cache.h"

#include <memory>
#include <span>
#include <vector>

namespace r20::db {

// Receives a result as it is fetched, one row at a time; nothing is kept.
class RowSink {
public:
    virtual ~RowSink() = default;
    // Once, before the first row; no fields for a statement that returns no rows.
    virtual void begin(const std::vector<Field> &fields) = 0;
    virtual void row(std::span<const Variant> values) = 0;
};

// One database session of a Connection. Implementations: the embedded SQLite
// plant (db/sqlite, Oracle SQL translated) and ODBC (db/odbc, statements sent as
// written). Every statement commits on its own, except inside a snapshot.
class Backend {
public:
    virtual ~Backend() = default;
    virtual void close() = 0;
    // Runs a statement and fetches every row it returns (none for DML and blocks).
    virtual DataSet select(const QString &sql, const Params &params) = 0;
    // Runs a statement and hands each row to `sink` as it is fetched: a result
    // of any size in constant memory. A column whose type only its values tell
    // (an expression of the embedded plant) has type Unknown, and its values
    // come as the database holds them.
    virtual void fetch(const QString &sql, const Params &params, RowSink &sink) = 0;
    // Runs a statement; returns the number of rows it changed.
    virtual qint64 execute(const QString &sql, const Params &params) = 0;
    // While set, the statement running now (on another thread) stops with an
    // error, and so does every later one: how a user cancels a long run.
    // Safe to call from any thread while the session is open.
    virtual void setCancelled(bool cancelled) = 0;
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
