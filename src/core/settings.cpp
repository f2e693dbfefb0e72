/*
 * Looks up a deployment setting in the environment first and then in the user's r20.ini, which is
 * opened only after its access has been checked. A setting found in neither place comes back as an
 * empty string, and missingSettingMessage() builds a text that names both places. A file that is
 * open to others or cannot be read throws instead.
 */
#include "core/settings.h"

#include "core/error.h"
#include "core/file_system.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace r20 {

QString settingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/r20/r20.ini");
}

QString missingSettingMessage(const char *envName, const QString &key)
{
    return QStringLiteral("A configuração %1 não foi definida: defina a variável de ambiente %2 ou a chave %1 em %3.")
        .arg(key, QLatin1String(envName), QDir::toNativeSeparators(settingsFilePath()));
}

QString deploymentSetting(const char *envName, const QString &key)
{
    const QByteArray env = qgetenv(envName);
    // A variable set to nothing counts as unset; with a value here, the file is not even checked.
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);

    const QString path = settingsFilePath();
    if (!QFileInfo::exists(path))
        return {};

    // Unknown counts as open: a file whose access cannot be read is not trusted with passwords.
    if (othersMayAccess(path).value_or(true))
        throw Error(QStringLiteral("O arquivo de configuração %1 pode ser acessado por outros usuários e foi recusado; "
                                   "restrinja-o ao dono com: %2")
                        .arg(QDir::toNativeSeparators(path), ownerOnlyCommand(path)));

    QSettings ini(path, QSettings::IniFormat);
    // Without this, an unreadable or malformed file would look like one that lacks the key.
    if (ini.status() != QSettings::NoError)
        throw Error(QStringLiteral("O arquivo de configuração %1 não pôde ser lido.").arg(QDir::toNativeSeparators(path)));
    return ini.value(key).toString();
}

} // namespace r20
