// The safe-write path: what is on disk after every kind of failure.

#include "core/safe_file.h"
#include "core/stop.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform_files.h"
#include "safe_file_test_util.h"
#include "small_disk.h"

#include <csignal>

namespace {

using namespace r20;
using namespace r20::test;

TEST(SafeFile, RefusedTargetsAreLeftAlone)
{
    QTemporaryDir dir;
    const QString plant = dir.filePath(QStringLiteral("plant.db"));
    writeText(plant, "PLANT");
    protectFile(plant);
    // The hard link is the open database under a path that was never protected, so comparing paths
    // would let it through; the file's identity has to decide.
    ASSERT_TRUE(test::makeHardLink(plant, dir.filePath(QStringLiteral("hard.pdf"))));
    QDir(dir.path()).mkdir(QStringLiteral("folder"));

    struct Case {
        const char *name;
        QString path;
        const char *reason;
    } cases[] = {
        {"the open database", plant, "base de dados em uso"},
        {"a hard link to it", dir.filePath(QStringLiteral("hard.pdf")), "base de dados em uso"},
        {"a folder", dir.filePath(QStringLiteral("folder")), "pasta"},
        {"a device", test::deviceFile(), "não é um arquivo comum"},
    };
    // The device lies outside the temporary folder, so the count after the loop covers just the
    // database, its hard link and the subfolder.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        expectRefused(c.path, c.reason);
    }
    EXPECT_EQ(readAll(plant), "PLANT");
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
    EXPECT_EQ(entries(dir.path()).size(), 3);
}

TEST(SafeFile, FailedWritesLeaveTheTargetAsItWas)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("r20.pdf"));

    struct Case {
        const char *name;
        std::function<void(QIODevice &)> write;
        const char *message;
    } cases[] = {
        {"the writer fails half-way",
         [](QIODevice &d) {
             // By the time the writer throws, 100000 bytes have been handed over. They must not
             // reach the target, and the writer's own message must come through to the caller.
             d.write(QByteArray(100000, 'x'));
             throw Error(QStringLiteral("falhou no meio"));
         },
         "falhou no meio"},
        {"a stop request arrives",
         [](QIODevice &d) {
             d.write(QByteArray(1000, 'x'));
             // The request comes after the last write, so a check made only while writing would
             // miss it and the target would be replaced.
             requestStop(SIGTERM);
         },
         "interrompido por"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh target, so its result doesn't depend on the case before.
        writeText(target, "OLD");
        try {
            writeFileSafely(target, c.write);
            ADD_FAILURE() << "no error";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.message().toStdString();
        }
        // The request outlives the write it interrupted. Left set, it would also stop safe writes
        // in later cases and tests.
        clearStopRequest();
        EXPECT_EQ(readAll(target), "OLD");
        // The target must be the only entry, which shows that the partial output was removed as
        // well.
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("r20.pdf")});
    }
}

// A disk that fills up mid-write: the error names the path and the old file stays.
TEST(SafeFile, FullDisk)
{
    QTemporaryDir dir;
    // Declared after dir, so it is destroyed first: the disk is gone before the temporary folder
    // that holds its mount point is deleted.
    const SmallDisk disk(dir.filePath(QStringLiteral("small")), "64k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    const QString mountPoint = disk.path();

    const QString target = mountPoint + QStringLiteral("/r20.pdf");
    writeText(target, "GOOD REPORT");
    // Both writers send about three times what the disk holds: 200 * 1024 = 204800 bytes at once,
    // or 20000 * 10 = 200000 in small pieces. Neither looks at the result of write, so
    // writeFileSafely has to notice the failure itself, even one that shows only when buffered
    // data is flushed.
    struct Case {
        const char *name;
        std::function<void(QIODevice &)> write;
    } cases[] = {
        {"one large write", bytes(QByteArray(200 * 1024, 'x'))},
        {"many small writes",
         [](QIODevice &d) {
             for (int i = 0; i < 20000; ++i)
                 d.write("0123456789");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            writeFileSafely(target, c.write);
            ADD_FAILURE() << "a full disk reported as success";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(target)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8("não há espaço"))) << e.message().toStdString();
        }
        EXPECT_EQ(readAll(target), "GOOD REPORT");
        // A partial file left here would also take up the small disk's space and spoil the next
        // case.
        EXPECT_EQ(entries(mountPoint), QStringList{QStringLiteral("r20.pdf")});
    }
}

} // namespace
