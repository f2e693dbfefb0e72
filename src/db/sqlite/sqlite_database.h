#pragma once

// RAII wrapper of one SQLite database handle and its statements. The rest of
// the module sees no sqlite3 type: values cross as r20::Variant.

#include "core/error.h"
#include "core/variant.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <span>

namespace r20::db::sqlite {

class Statement;

// A failure of SQLite (its extended result code and message) on the plant
// file `plant`, as the user reads it: busy, damaged, truncated, read-only and
// full name the plant and say what to do; constraint failures read as
// Oracle's; the module's own ORA- texts pass unchanged.
DbError plantError(int rc, const QString &sqliteMessage, const QString &plant, bool openedReadOnly, const QString &sql);

class Database {
public:
    // Image: a private in-memory database kept as one file image (path
    // ignored), for a file that is built whole and then written in one go.
    enum class Mode { ReadOnly, ReadWrite, Create, Image };
    using Function = std::function<Variant(std::span<const Variant>)>;

    // Opens a file (":memory:" for a private in-memory database). A missing
    // file is an error unless mode is Create. A read-only open first rolls back
    // what a killed writer left in a hot journal (in a private copy when the
    // file may not be written, unlinked once open, so that no copy outlives
    // the process; copies of killed processes go at the next open). Throws DbError.
    Database(const QString &path, Mode mode);
    ~Database();
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    // Runs one or more statements without parameters.
    void exec(const QString &sql);
    // `persistent`: the statement is kept and re-run many times (a cache holds it).
    Statement prepare(const QString &sql, bool persistent = false);

    // Registers (or replaces) a scalar function. An r20::Error thrown by fn
    // becomes the statement's error; a DbError's code is kept when its
    // message starts with it ("ORA-01476: ...").
    void registerFunction(const QString &name, int argumentCount, bool deterministic, Function fn);

    // The bytes of the database as its file holds them; for an Image, a view
    // of the image itself, valid until the next change or the close.
    QByteArray image() const;

    // How long a statement waits for another connection's lock before it
    // fails with the plant's busy message (milliseconds; 5 s from the open).
    void setBusyTimeout(int milliseconds);
    int busyTimeout() const;

    qint64 changes() const;
    qint64 totalChanges() const; // rows this connection changed since it opened
    qint64 lastInsertRowId() const;
    bool isReadOnly() const;
    bool inTransaction() const; // a BEGIN not yet committed or rolled back
    // Commits (or rolls back) the open transaction. Runs also on a cancelled
    // connection or after a stop request: a stopped run must not leave its
    // transaction, and the plant's lock, behind. Throws DbError when it fails.
    void endTransaction(bool commit);
    QString path() const;
    // While set, the statement running now fails (SQLITE_INTERRUPT) at its
    // next step, and so does every later one. Safe from any thread while the
    // database is open.
    void setCancelled(bool cancelled);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
    friend class Statement;
};

// A longer (or shorter) wait for locks while it lives.
class BusyTimeout {
public:
    BusyTimeout(Database &db, int milliseconds) : m_db(db), m_before(db.busyTimeout()) { db.setBusyTimeout(milliseconds); }
    ~BusyTimeout() { m_db.setBusyTimeout(m_before); }
    BusyTimeout(const BusyTimeout &) = delete;
    BusyTimeout &operator=(const BusyTimeout &) = delete;

private:
    Database &m_db;
    int m_before;
};

class Statement {
public:
    Statement(Statement &&other) noexcept;
    Statement &operator=(Statement &&other) noexcept;
    ~Statement();

    int parameterCount() const;
    QString parameterName(int index) const; // 1-based, as SQLite numbers them
    int parameterIndex(const QString &name) const; // 0 when absent

    // Dates bind as text "yyyy-MM-dd HH:mm:ss"; empty text binds as NULL (Oracle's '').
    void bind(int index, const Variant &value);
    void bind(const QString &name, const Variant &value);
    void clearBindings();

    bool step(); // true while a row is available
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    QString columnDeclaredType(int column) const; // empty when the column is an expression
    Variant column(int column) const;             // Int64, Double, UString, Bytes or Null

    QString sql() const;

private:
    friend class Database;
    Statement(Database::Impl *db, void *stmt, QString sql);
    Database::Impl *m_db = nullptr;
    void *m_stmt = nullptr;
    QString m_sql;
};

} // namespace r20::db::sqlite
