#include "core/error.h"

namespace r20 {

Error::Error(const QString &message)
    : std::runtime_error(message.toStdString()), m_message(message) {}

DbError::DbError(QString code, const QString &message, QString sql)
    : Error(message), m_code(std::move(code)), m_sql(std::move(sql)) {}

SqlTranslateError::SqlTranslateError(const QString &message, int position)
    : Error(message), m_position(position) {}

Abort::Abort() : Error(QStringLiteral("Operation aborted")) {}

} // namespace r20
