// The safe-write path on Linux: symlinks, FIFOs and file modes.

#include "core/safe_file.h"

#include "safe_file_test_util.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace r20;
using namespace r20::test;

// Returns the permission bits without the file type. lstat looks at a link itself, not at its
// target. A failure gives 0, which can't match a case that expects a mode.
mode_t modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

TEST(SafeFilePosix, SymlinksToTheDatabaseAndFifosAreRefused)
{
    QTemporaryDir dir;
    const QString plant = dir.filePath(QStringLiteral("plant.db"));
    writeText(plant, "PLANT");
    // Only plant.db is registered as protected. The link has another name, so its refusal shows
    // that the check follows links to the file they reach.
    protectFile(plant);
    QFile::link(plant, dir.filePath(QStringLiteral("plant-link.pdf")));
    // Nothing reads this FIFO, and a blocking open for writing would wait for a reader forever.
    // The refusal has to come before such an open.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
    {
        SCOPED_TRACE("a symlink to the open database");
        expectRefused(dir.filePath(QStringLiteral("plant-link.pdf")), "base de dados em uso");
    }
    {
        SCOPED_TRACE("a FIFO");
        expectRefused(dir.filePath(QStringLiteral("fifo")), "não é um arquivo comum");
    }
    EXPECT_EQ(readAll(plant), "PLANT");
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("plant-link.pdf"))).isSymLink());
    // The database, the link and the FIFO: a refused write leaves no temporary file behind.
    EXPECT_EQ(entries(dir.path()).size(), 3);
}

TEST(SafeFilePosix, ModesAndSymlinks)
{
    QTemporaryDir dir;
    // The umask belongs to the whole process, so it is put back after the mode-dependent writes.
    // With 027 an ordinary new file gets 0666 & ~027 = 0640.
    const mode_t saved = ::umask(027);
    const QString fresh = dir.filePath(QStringLiteral("new.pdf"));
    writeFileSafely(fresh, bytes("NEW"));
    const QString secret = dir.filePath(QStringLiteral("secret.plant"));
    // OwnerOnly must go further than the umask, which would still let the group read: 0600 instead
    // of 0640.
    writeFileSafely(secret, bytes("HASHES"), NewFile::OwnerOnly);
    const QString kept = dir.filePath(QStringLiteral("kept.pdf"));
    writeText(kept, "OLD");
    ::chmod(QFile::encodeName(kept).constData(), 0604);
    // OwnerOnly governs new files only; this one exists and keeps 0604. The umask would cut that
    // to 0600 if the mode were merely passed at creation, so it has to be set explicitly.
    writeFileSafely(kept, bytes("NEWER"), NewFile::OwnerOnly);
    ::umask(saved);

    // A symlink is written through: the link stays, its target gets the bytes;
    // a dangling one creates its target.
    const QString target = dir.filePath(QStringLiteral("target.pdf"));
    writeText(target, "OLD");
    QFile::link(target, dir.filePath(QStringLiteral("link.pdf")));
    writeFileSafely(dir.filePath(QStringLiteral("link.pdf")), bytes("THROUGH"));
    // later.pdf doesn't exist yet, so the link points nowhere until the write creates its target.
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
        // Mode 0 means not checked: those two files were made under the restored umask, which
        // differs between machines.
        if (c.mode) {
            EXPECT_EQ(modeOf(c.path), c.mode);
        }
    }
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("link.pdf"))).isSymLink());
    EXPECT_TRUE(QFileInfo(dir.filePath(QStringLiteral("dangling.pdf"))).isSymLink());
    // Seven names: new, secret, kept, target, link, later and dangling. An eighth would be a
    // leftover temporary file.
    EXPECT_EQ(entries(dir.path()).size(), 7) << entries(dir.path()).join(QLatin1Char(' ')).toStdString();
}

} // namespace
