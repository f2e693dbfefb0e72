/*
 * Serves the file tests on POSIX systems with link, chmod and an environment variable.
 */
#include "platform_files.h"

#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace r20::test {

bool makeHardLink(const QString &existing, const QString &link)
{
    // link fails when the new name already exists.
    return ::link(QFile::encodeName(existing).constData(), QFile::encodeName(link).constData()) == 0;
}

QString deviceFile() { return QStringLiteral("/dev/null"); }

// Replaces the whole mode: the owner reads and writes, everyone else only reads.
bool letEveryoneRead(const QString &path) { return ::chmod(QFile::encodeName(path).constData(), 0644) == 0; }

TemporarySettingsFolder::TemporarySettingsFolder(const QString &dir) : m_path(dir)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir));
}

TemporarySettingsFolder::~TemporarySettingsFolder() { qunsetenv("XDG_CONFIG_HOME"); }

} // namespace r20::test
