#pragma once

#include <QString>

#include <stdexcept>

namespace r20 {

// Base of every error the module raises; the message is what the user sees.
class Error : public std::runtime_error {
public:
    explicit Error(const QString &message);
    const QString &message() const noexcept { return m_message; }

private:
    QString m_message;
};

// A failure reported by the database: its code (e.g. "ORA-01476" or an SQLite code),
// its message and the statement that failed. Errors that come through an ODBC
// driver also carry the SQLSTATE and the driver's native error number.
class DbError : public Error {
public:
    DbError(QString code, const QString &message, QString sql = {}, QString sqlState = {}, int nativeCode = 0);
    const QString &code() const noexcept { return m_code; }
    const QString &sql() const noexcept { return m_sql; }
    const QString &sqlState() const noexcept { return m_sqlState; } // empty when not from ODBC
    int nativeCode() const noexcept { return m_nativeCode; }

    // The same error with another text and statement (e.g. with secrets masked).
    DbError withText(const QString &message, const QString &sql) const;

private:
    QString m_code;
    QString m_sql;
    QString m_sqlState;
    int m_nativeCode = 0;
};

// A statement outside the SQL subset the embedded database understands.
// position is the 0-based character offset in the statement text.
class SqlTranslateError : public Error {
public:
    SqlTranslateError(const QString &message, int position);
    int position() const noexcept { return m_position; }

private:
    int m_position;
};

// The silent abort: ends the current event after a message was already shown.
class Abort : public Error {
public:
    Abort();
};

} // namespace r20
