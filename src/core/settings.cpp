#include "core/settings.h"

#include "core/error.h"

#include <QDir>
#include <QFile>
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
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);

    const QString path = settingsFilePath();
    if (!QFileInfo::exists(path))
        return {};

    constexpr QFileDevice::Permissions kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (QFile::permissions(path) & kOthers)
        throw Error(QStringLiteral("O arquivo de configuração %1 pode ser acessado por outros usuários e foi recusado; "
                                   "restrinja-o ao dono com: chmod 600 %1")
                        .arg(QDir::toNativeSeparators(path)));

    QSettings ini(path, QSettings::IniFormat);
    if (ini.status() != QSettings::NoError)
        throw Error(QStringLiteral("O arquivo de configuração %1 não pôde ser lido.").arg(QDir::toNativeSeparators(path)));
    return ini.value(key).toString();
}

} // namespace r20
