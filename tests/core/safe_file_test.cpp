// The safe-write path: what is on disk after every kind of failure.

#include "core/safe_file.h"
#include "core/stop.h"

#include <QDir>
#include <QFile>
#include <QIODevice>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "small_disk.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

namespace {

using namespace r20;

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

void writeText(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

auto bytes(const QByteArray &b)
{
    return [b](QIODevice &d) { d.write(b); };
}

TEST(SafeFile, RefusedTargetsAreLeftAlone)
{
    QTemporaryDir dir;
    const QString plant = dir.filePath(QStringLiteral("plant.db"));
    writeText(plant, "PLANT");
    protectFile(plant);
    QFile::link(plant, dir.filePath(QStringLiteral("plant-link.pdf")));
    ASSERT_TRUE(::link(QFile::encodeName(plant).constData(),
                       QFile::encodeName(dir.filePath(QStringLiteral("hard.pdf"))).constData()) == 0);
    QDir(dir.path()).mkdir(QStringLiteral("folder"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);

    struct Case {
        const char *name;
        QString path;
        const char *reason;
    } cases[] = {
        {"the open database", plant, "base de dados em uso"},
        {"a symlink to it", dir.filePath(QStringLiteral("plant-link.pdf")), "base de dados em uso"},
        {"a hard link to it", dir.filePath(QStringLiteral("hard.pdf")), "base de dados em uso"},
        {"a folder", dir.filePath(QStringLiteral("folder")), "pasta"},
        {"a FIFO", dir.filePath(QStringLiteral("fifo")), "não é um arquivo comum"},
        {"a device", QStringLiteral("/dev/null"), "não é um arquivo comum"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            writeFileSafely(c.path, bytes("PDF"));
            ADD_FAILURE() << "written";
        } catch (const RefusedTarget &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.path)) << e.message().toStdString();
        }
    }
    EXPECT_EQ(readAll(plant), "PLANT");
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("plant-link.pdf"))).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("folder"))).isDir());
    EXPECT_EQ(entries(dir.path()).size(), 5);
}

TEST(SafeFile, ModesAndSymlinks)
{
    QTemporaryDir dir;
    const mode_t saved = ::umask(027);
    const QString fresh = dir.filePath(QStringLiteral("new.pdf"));
    writeFileSafely(fresh, bytes("NEW"));
    const QString secret = dir.filePath(QStringLiteral("secret.plant"));
    writeFileSafely(secret, bytes("HASHES"), NewFile::OwnerOnly);
    const QString kept = dir.filePath(QStringLiteral("kept.pdf"));
    writeText(kept, "OLD");
    ::chmod(QFile::encodeName(kept).constData(), 0604);
    writeFileSafely(kept, bytes("NEWER"), NewFile::OwnerOnly);
    ::umask(saved);

    // A symlink is written through: the link stays, its target gets the bytes;
    // a dangling one creates its target.
    const QString target = dir.filePath(QStringLiteral("target.pdf"));
    writeText(target, "OLD");
    QFile::link(target, dir.filePath(QStringLiteral("link.pdf")));
    writeFileSafely(dir.filePath(QStringLiteral("link.pdf")), bytes("THROUGH"));
    QFile::link(dir.filePath(QStringLiteral("later.pdf")), dir.filePath(QStringLiteral("dangling.pdf")));
    writeFileSafely(dir.filePath(QStringLiteral("dangling.pdf")), bytes("LATER"));

    struct Case {
        const char *name;
        QString path;
        mode_t mode;
        QByteArray content;
    } cases[] = {
        {"new file: the umask's mode", fresh, 0640, "NEW"},
        {"new private file", secret, 0600, "HASHES"},
        {"replaced file keeps its mode", kept, 0604, "NEWER"},
        {"symlink target", target, 0, "THROUGH"},
        {"dangling symlink's new target", dir.filePath(QStringLiteral("later.pdf")), 0, "LATER"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readAll(c.path), c.content);
        if (c.mode) {
            EXPECT_EQ(modeOf(c.path), c.mode);
        }
    }
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("link.pdf"))).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("dangling.pdf"))).isSymLink());
    EXPECT_EQ(entries(dir.path()).size(), 7) << entries(dir.path()).join(QLatin1Char(' ')).toStdString();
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
             d.write(QByteArray(100000, 'x'));
             throw Error(QStringLiteral("falhou no meio"));
         },
         "falhou no meio"},
        {"a stop request arrives",
         [](QIODevice &d) {
             d.write(QByteArray(1000, 'x'));
             requestStop(SIGTERM);
         },
         "SIGTERM"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        writeText(target, "OLD");
        try {
            writeFileSafely(target, c.write);
            ADD_FAILURE() << "no error";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.message().toStdString();
        }
        clearStopRequest();
        EXPECT_EQ(readAll(target), "OLD");
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("r20.pdf")});
    }
}

// A disk that fills up mid-write: QSaveFile alone reports success with a
// truncated file; here the error names the path and the old file stays.
TEST(SafeFile, FullDisk)
{
    QTemporaryDir dir;
    const QString mountPoint = dir.filePath(QStringLiteral("small"));
    const SmallDisk disk(mountPoint, "64k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();

    const QString target = mountPoint + QStringLiteral("/r20.pdf");
    writeText(target, "GOOD REPORT");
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
        EXPECT_EQ(entries(mountPoint), QStringList{QStringLiteral("r20.pdf")});
    }
}

} // namespace
