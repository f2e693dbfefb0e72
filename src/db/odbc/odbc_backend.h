#pragma once

#include "db/backend.h"

#include <QString>

#include <memory>

namespace r20::db::odbc {

// A connection-string attribute value, in braces when it holds a character
// that would end or open an attribute (";", "{", "}") or blanks at its ends,
// with "}" doubled inside: a password can never add an attribute.
QString attributeValue(const QString &value);

// The connection string for a "Database" value that is not a plant file:
//   "odbc:<connection string>"  the string as given;
//   anything else               an Oracle net service name or connect descriptor,
//                               DRIVER={<R20_ODBC_DRIVER / OdbcDriver setting>};DBQ=<value>.
// UID and PWD are appended from User_Name and Password when they are not empty.
// Throws DbError (IM002) when the Oracle driver setting is missing.
QString connectionString(const ConnectionParams &params);

// A session through an ODBC driver (unixODBC on Linux). Statements go to the
// server exactly as written; named parameters become positional ones. Every
// statement commits on its own (autocommit), except inside a snapshot.
class OdbcBackend : public Backend {
public:
    explicit OdbcBackend(const ConnectionParams &params);
    ~OdbcBackend() override;

    void close() override;
    DataSet select(const QString &sql, const Params &params) override;
    void fetch(const QString &sql, const Params &params, RowSink &sink) override;
    qint64 execute(const QString &sql, const Params &params) override;
    void setCancelled(bool cancelled) override;
    StatementCacheFigures statementCache() const override;
    // One transaction at the strongest isolation the server gives a session
    // that still writes its scratch lists: Oracle's SERIALIZABLE (transaction-
    // level read consistency; READ ONLY would refuse the scratch lists' rows),
    // PostgreSQL's REPEATABLE READ, elsewhere the driver's strongest level, set
    // as the connection's isolation attribute. It ends with a commit (a
    // rollback when the commit fails) and the session's own level again.
    void beginSnapshot() override;
    void endSnapshot() noexcept override;
    bool inSnapshot() const noexcept override;

    // The driver's name and version ("psqlodbcw.so 13.02.0000"), for diagnostics.
    QString driverDescription() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

} // namespace r20::db::odbc
