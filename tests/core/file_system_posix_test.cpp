// What the system's files tell on Linux: who else may use a file.

#include "core/file_system.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using namespace r20;

TEST(FileSystemPosix, OthersMayAccessReadsTheGroupAndOtherBits)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r20.ini"));
    QFile(path).open(QIODevice::WriteOnly);
    const struct {
        mode_t mode;
        bool others;
    } cases[] = {{0600, false}, {0400, false}, {0700, false}, {0640, true}, {0604, true}, {0602, true}, {0620, true}};
    // chmod sets the bits exactly as given, with no umask applied, so each row tests its own mode.
    // For 0604 the group and other bits (mode & 077) leave 04, so others may access; for 0700 they
    // leave 0.
    for (const auto &c : cases) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
        EXPECT_EQ(othersMayAccess(path), std::optional<bool>(c.others)) << std::oct << c.mode;
    }
    // The loop ends on 0620, so the false below shows that restrictToOwner took the group's write
    // bit away.
    ASSERT_TRUE(restrictToOwner(path, nullptr));
    EXPECT_EQ(othersMayAccess(path), std::optional<bool>(false));
    // A missing file gives no answer at all, which callers can tell apart from false.
    EXPECT_EQ(othersMayAccess(dir.filePath(QStringLiteral("missing"))), std::nullopt);
}

} // namespace
