#include "session/passwords.h"

#include "core/error.h"
#include "core/settings.h"
#include "session/secrets.h"

namespace r20::session {

namespace {

QString readSetting(const char *envName, const QString &key)
{
    const QString value = deploymentSetting(envName, key);
    if (value.isEmpty())
        throw Error(missingSettingMessage(envName, key));
    registerSecret(value);
    return value;
}

} // namespace

QString SenhaRole()
{
    const QString value = readSetting("R20_SENHA_ROLE", QStringLiteral("SenhaRole"));
    // It is pasted into the SET ROLE text: nothing but letters and digits may
    // reach it, or the setting could rewrite the statement.
    for (const QChar c : value)
        if (!((c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
              || (c >= QLatin1Char('0') && c <= QLatin1Char('9'))))
            throw Error(QStringLiteral("A configuração SenhaRole deve conter apenas letras e dígitos."));
    return value;
}

QString SenhaUsuarioPDV() { return readSetting("R20_SENHA_USUARIO_PDV", QStringLiteral("SenhaUsuarioPDV")); }

} // namespace r20::session
