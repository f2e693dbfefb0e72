// The safe-write path on Windows: access rights, and a target another program holds open.

#include "core/file_system.h"
#include "core/safe_file.h"

#include "platform_files.h"
#include "safe_file_test_util.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <windows.h>

namespace {

using namespace r20;
using namespace r20::test;

TEST(SafeFileWindows, NewPrivateFilesAreTheOwnersAndReplacedFilesKeepTheirRights)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.plant"));
    writeFileSafely(secret, bytes("HASHES"), NewFile::OwnerOnly);
    const QString shared = dir.filePath(QStringLiteral("shared.pdf"));
    writeText(shared, "OLD");
    ASSERT_TRUE(letEveryoneRead(shared));
    writeFileSafely(shared, bytes("NEWER"), NewFile::OwnerOnly);

    EXPECT_EQ(readAll(secret), "HASHES");
    EXPECT_EQ(othersMayAccess(secret), std::optional<bool>(false));
    EXPECT_EQ(readAll(shared), "NEWER");
    EXPECT_EQ(othersMayAccess(shared), std::optional<bool>(true)) << "a replaced file keeps its own rights";
    EXPECT_EQ(entries(dir.path()), (QStringList{QStringLiteral("secret.plant"), QStringLiteral("shared.pdf")}));
}

// A report still open in a viewer that does not share it: the error says so,
// and the viewer's file and the folder stay as they were.
TEST(SafeFileWindows, ATargetHeldOpenByAnotherProgram)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("r20.pdf"));
    writeText(target, "OPEN ELSEWHERE");
    const std::wstring name = QDir::toNativeSeparators(target).toStdWString();
    HANDLE held = CreateFileW(name.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    try {
        writeFileSafely(target, bytes("NEW"));
        ADD_FAILURE() << "written over a file held open";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains(target)) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QString::fromUtf8("aberto em outro programa"))) << e.message().toStdString();
    }
    CloseHandle(held);
    EXPECT_EQ(readAll(target), "OPEN ELSEWHERE");
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("r20.pdf")});
}

} // namespace
