// What the system's files tell on Windows: who else may use a file, what a
// path names, where the program is.

#include "core/file_system.h"

#include "platform_files.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace r20;

TEST(FileSystemWindows, OthersMayAccessReadsTheAccessList)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r20.ini"));
    QFile(path).open(QIODevice::WriteOnly);
    // A new file inherits access entries from its folder. Restricting it first gives a known
    // start, so the answers below depend only on the calls made here.
    ASSERT_TRUE(restrictToOwner(path, nullptr));
    EXPECT_EQ(othersMayAccess(path), std::optional<bool>(false));
    ASSERT_TRUE(test::letEveryoneRead(path));
    EXPECT_EQ(othersMayAccess(path), std::optional<bool>(true));
    // This time the file carries an entry that lets everyone read, and restricting has to remove
    // it.
    ASSERT_TRUE(restrictToOwner(path, nullptr));
    EXPECT_EQ(othersMayAccess(path), std::optional<bool>(false));
    EXPECT_EQ(othersMayAccess(dir.filePath(QStringLiteral("missing"))), std::nullopt);
    // The quote right after the command name keeps a path with spaces together as one argument.
    EXPECT_TRUE(ownerOnlyCommand(path).startsWith(QLatin1String("icacls \""))) << ownerOnlyCommand(path).toStdString();
}

TEST(FileSystemWindows, WhatPathsName)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("a.pdf"));
    QFile(file).open(QIODevice::WriteOnly);
    const FileStatus a = fileStatus(file);
    EXPECT_EQ(a.kind, FileKind::Regular);
    EXPECT_EQ(fileStatus(dir.path()).kind, FileKind::Directory);
    // NUL is a reserved device name on Windows: it exists without a file on disk and is neither a
    // regular file nor a folder.
    EXPECT_EQ(fileStatus(QStringLiteral("NUL")).kind, FileKind::Other);
    EXPECT_EQ(fileStatus(dir.filePath(QStringLiteral("missing"))).kind, FileKind::Missing);
    // A hard link is a second directory entry for the same file, so the ids must agree although
    // the paths differ.
    ASSERT_TRUE(test::makeHardLink(file, dir.filePath(QStringLiteral("b.pdf"))));
    EXPECT_EQ(fileStatus(dir.filePath(QStringLiteral("b.pdf"))).id, a.id) << "two names, one file";

    // A new name only where none is: an existing file is never replaced.
    const QString moved = dir.filePath(QStringLiteral("c.pdf"));
    const QString other = dir.filePath(QStringLiteral("d.pdf"));
    QFile d(other);
    ASSERT_TRUE(d.open(QIODevice::WriteOnly));
    d.write("OUTRO");
    d.close();
    // The refused placement has to run before the successful one, because that one moves the
    // source name away.
    EXPECT_EQ(placeNewFile(file, other, nullptr), PlaceResult::TargetExists);
    QFile kept(other);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("OUTRO"));
    EXPECT_EQ(placeNewFile(file, moved, nullptr), PlaceResult::Placed);
    // Placing is a move, not a copy: the old name must be gone once the new one exists.
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_TRUE(QFileInfo::exists(moved));
}

TEST(FileSystemWindows, TheProgramsOwnExecutable)
{
    // Windows file names ignore case, so the comparison does too. The expected path uses forward
    // slashes, as Qt's paths do.
    EXPECT_TRUE(executableFilePath().endsWith(QLatin1String("/core_tests.exe"), Qt::CaseInsensitive))
        << executableFilePath().toStdString();
    EXPECT_TRUE(QFileInfo(executableFilePath()).isFile());
}

} // namespace
