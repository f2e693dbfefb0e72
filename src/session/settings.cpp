/*
 * Fetches two passwords from the environment or, failing that, from an INI file in the user's
 * configuration folder. Both accessors go through readSetting, which passes the value to
 * registerSecret before returning it, so that redactSecrets can mask it in later messages. Nothing
 * is cached: each call reads its source again, and a missing value ends in an Error, not in an
 * empty string.
 */
#include "session/settings.h"

#include "core/error.h"
#include "session/secrets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace r20::session {

namespace {

QString readSetting(const char *envName, const QString &key)
{
    const QByteArray env = qgetenv(envName);
    // An environment value wins outright: the file is then neither looked for nor checked. A
    // variable set to nothing counts as unset.
    if (!env.isEmpty()) {
        const QString value = QString::fromLocal8Bit(env);
        registerSecret(value);
        return value;
    }

    const QString path = settingsFilePath();
    const QFileInfo info(path);
    if (!info.exists())
        throw Error(QStringLiteral("A configuração %1 não foi definida: defina a variável de ambiente %2 ou a chave %1 em %3.")
                        .arg(key, QLatin1String(envName), QDir::toNativeSeparators(path)));

    constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // Tested before the contents are read. One group or other bit is enough to refuse the file:
    // mode 640 fails on ReadGroup, 600 passes.
    if (QFile::permissions(path) & kOthers)
        throw Error(QStringLiteral("O arquivo de configuração %1 pode ser acessado por outros usuários e foi recusado; "
                                   "restrinja-o ao dono com: chmod 600 %1")
                        .arg(QDir::toNativeSeparators(path)));

    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw Error(QStringLiteral("O arquivo de configuração %1 não pôde ser lido.").arg(QDir::toNativeSeparators(path)));
    const QString value = ini.value(key).toString();
    // An absent key and an empty one both arrive here as an empty string.
    if (value.isEmpty())
        throw Error(QStringLiteral("A configuração %1 não foi definida: defina a variável de ambiente %2 ou a chave %1 em %3.")
                        .arg(key, QLatin1String(envName), QDir::toNativeSeparators(path)));
    registerSecret(value);
    return value;
}

} // namespace

QString settingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/r20/r20.ini");
}

QString SenhaRole()
{
    // Registered by now, so even a value rejected below is known to the redaction.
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
