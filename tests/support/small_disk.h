#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <unistd.h>

// A full disk on demand: a tmpfs of a few kilobytes mounted at `path` for the
// life of the object. Mounting needs root (CI runs as root); elsewhere
// skipReason() says why it is not there and the test skips.
class SmallDisk {
public:
    SmallDisk(const QString &path, const char *size) : m_path(path)
    {
        if (::geteuid() != 0) {
            m_skipReason = "mounting a small tmpfs needs root";
            return;
        }
        QDir().mkpath(path);
        const QByteArray options = QByteArray("size=") + size;
        if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", 0, options.constData()) != 0) {
            m_skipReason = "cannot mount a tmpfs here";
            return;
        }
        m_mounted = true;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    const char *skipReason() const { return m_skipReason; }

private:
    QString m_path;
    bool m_mounted = false;
    const char *m_skipReason = nullptr;
};
