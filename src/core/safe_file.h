#pragma once

// The one way the module and its tools write a file: written beside the
// target, flushed, checked and renamed over it at the end. A failed or
// interrupted write leaves the target as it was and no temporary file.

#include "core/error.h"

#include <QString>

#include <functional>

class QIODevice;

namespace r20 {

// A path that output may never replace: the database being read, a folder, a
// device or a FIFO. Tools report it as a usage error; nothing was touched.
class RefusedTarget : public Error {
public:
    using Error::Error;
};

// Why `path` may not be written (a message naming it), or an empty string. A
// symlink is judged by what it points to; a missing file is fine.
QString refusedTargetReason(const QString &path);

// Throws RefusedTarget when refusedTargetReason(path) is not empty.
void checkTarget(const QString &path);

// Marks a file as one that output may never replace (a database in use);
// recognised by its identity, whatever path names it, for as long as `path`
// names that file.
void protectFile(const QString &path);

// Writes `path` through `write`, which receives a device whose write errors
// (a full disk, a quota) are all noticed. A new file gets the system's default
// access, or its owner's alone with NewFile::OwnerOnly (from its first byte); a
// replaced one keeps its own; a symlink is written
// through to its target. Throws RefusedTarget for a refused target and Error
// naming the path for a failed write; a stop request (core/stop.h) pending
// before the commit throws Interrupted. In every failure the target is left as
// it was.
enum class NewFile { Default, OwnerOnly };
void writeFileSafely(const QString &path, const std::function<void(QIODevice &)> &write,
                     NewFile newFile = NewFile::Default);

} // namespace r20
