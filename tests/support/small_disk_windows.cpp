/*
 * Makes an empty folder on a prepared small disk and removes it afterwards; the requested size is
 * ignored.
 */
#include "small_disk.h"

#include <QDir>
#include <QFileInfo>

SmallDisk::SmallDisk(const QString &path, const char *)
{
    const QString disk = qEnvironmentVariable("R20_SMALL_DISK");
    if (disk.isEmpty()) {
        m_skipReason = "no small disk: R20_SMALL_DISK names none";
        return;
    }
    // Only the last part of path is kept: "C:/tmp/full" on "S:/" becomes "S:/full".
    m_path = QDir(disk).filePath(QFileInfo(path).fileName());
    QDir(m_path).removeRecursively();
    if (!QDir().mkpath(m_path)) {
        m_skipReason = "the small disk of R20_SMALL_DISK cannot be written";
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        QDir(m_path).removeRecursively();
}
