/*
 * Mounts a size-limited tmpfs for the object's life, or records why it could not.
 */
#include "small_disk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>

#include <sys/mount.h>
#include <unistd.h>

SmallDisk::SmallDisk(const QString &path, const char *size) : m_path(path)
{
    if (::geteuid() != 0) {
        m_skipReason = "mounting a small tmpfs needs root";
        return;
    }
    QDir().mkpath(path);
    // A size of "64k" gives the mount option "size=64k".
    const QByteArray options = QByteArray("size=") + size;
    if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, options.constData()) != 0) {
        m_skipReason = "cannot mount a tmpfs here";
        return;
    }
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH lets the unmount succeed even while files are still open.
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
}
