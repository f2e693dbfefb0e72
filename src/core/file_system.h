#pragma once

// What the module needs of the operating system's files, in one interface with
// one implementation per system (file_system_posix.cpp, file_system_windows.cpp).
// Nothing else in the tree calls a system's file API directly.

#include <QFileDevice>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace r20 {

enum class FileKind { Missing, Regular, Directory, Other };

// A file's identity whatever path names it (device and inode, volume and file index).
struct FileIdentity {
    std::uint64_t volume = 0;
    std::uint64_t file = 0;
    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

struct FileStatus {
    FileKind kind = FileKind::Missing;
    FileIdentity id;
};

// What `path` names, following a symlink to what it points to.
FileStatus fileStatus(const QString &path);

// The content of a file written anew: a temporary file beside the target,
// flushed to the disk, then put in its place in one step by commit(). Until
// then the target is untouched; destroying it uncommitted removes the
// temporary file. Every failure returns false and leaves a reason in words for
// the user (a full disk, a quota, permission denied, ...).
class FileReplacement {
public:
    // A new file gets ownerOnly's protection when it is set (readable and
    // writable by its owner alone, from its first byte); a replaced one keeps
    // its own. A symlink is written through to its target.
    FileReplacement(const QString &path, bool ownerOnly);
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    bool open();
    // Writes all of `size` bytes or fails.
    bool write(const char *data, std::int64_t size);
    bool commit();
    void cancel() noexcept;
    QString reason() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// Flushes a file's data to the disk.
bool syncFile(const QString &path, QString *reason);

// Makes a folder's new entries durable, where the system needs that asked
// separately; best effort.
void syncFolder(const QString &folder) noexcept;

enum class PlaceResult { Placed, TargetExists, Failed };

// Gives the file `from` the name `to` and drops the old name, only when `to`
// does not exist: an existing file is never replaced.
PlaceResult placeNewFile(const QString &from, const QString &to, QString *reason);

// Whether anyone but the file's owner (and the system itself) may read or
// change it; nullopt when that cannot be told.
std::optional<bool> othersMayAccess(const QString &path);

// The command a user runs to keep a file to its owner alone.
QString ownerOnlyCommand(const QString &path);

// Keeps an existing file to its owner alone (read and write).
bool restrictToOwner(const QString &path, QString *reason);

// The path of the running program's executable (the host's, not a library's).
QString executableFilePath();

} // namespace r20
