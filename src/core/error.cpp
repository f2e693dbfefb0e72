/*
 * Builds the module's exceptions; each hands its text to Error, which keeps it twice, as UTF-8 for
 * what() and as a QString for message().
 */
#include "core/error.h"

namespace r20 {

Error::Error(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

DbError::DbError(QString code, const QString &message, QString sql, QString sqlState, int nativeCode)
    : Error(message), m_code(std::move(code)), m_sql(std::move(sql)), m_sqlState(std::move(sqlState)),
      m_nativeCode(nativeCode) {}

// The code, SQLSTATE and native number carry over, and the original error stays unchanged.
DbError DbError::withText(const QString &message, const QString &sql) const
{
    return DbError(m_code, message, sql, m_sqlState, m_nativeCode);
}

SqlTranslateError::SqlTranslateError(const QString &message, int position)
    : Error(message), m_position(position) {}

Abort::Abort() : Error(QStringLiteral("Operação cancelada")) {}

} // namespace r20
