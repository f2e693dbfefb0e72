#pragma once

#include <QString>

// A full disk on demand: a disk of a few kilobytes for the life of the object.
// On Linux a tmpfs of `size` mounted at `path` (mounting needs root; CI runs
// as root). On Windows a fresh folder named like `path` on the small disk that
// R20_SMALL_DISK names (scripts/windows/test-job.sh prepares one; its size is
// its own). Where there is none, skipReason() says why and the test skips.
// (small_disk_posix.cpp, small_disk_windows.cpp)
class SmallDisk {
public:
    SmallDisk(const QString &path, const char *size);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool mounted() const { return m_mounted; }
    const char *skipReason() const { return m_skipReason; }
    // The folder on the small disk.
    QString path() const { return m_path; }

private:
    QString m_path;
    bool m_mounted = false;
    const char *m_skipReason = nullptr;
};
