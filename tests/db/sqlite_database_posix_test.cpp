// A killed writer's hot journal and a killed reader's private copy, on Linux
// (forked processes, a read-only mount).

#include "db/sqlite/sqlite_database.h"

#include "core/error.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QThread>
#include <QTemporaryDir>

#include "sqlite_test_util.h"
#include "test_printers.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <iostream>
#include <thread>

using namespace r20;
using r20::db::sqlite::Database;
using r20::test::fill;
using r20::test::summary;

namespace {

// A writer killed in the middle of a transaction: a child process changes
// every row with a tiny page cache (so changed pages reach the file) and dies
// without committing, leaving a hot journal beside the file.
void leaveHotJournal(const QString &path)
{
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            Database db(path, Database::Mode::ReadWrite);
            db.exec(QStringLiteral("PRAGMA cache_size = 2; BEGIN; UPDATE t SET v = 'torn ' || v; DELETE FROM t WHERE k > 500;"));
            ::_exit(0); // no commit, no rollback, no close
        } catch (...) {
            ::_exit(1);
        }
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GT(QFileInfo(path + QStringLiteral("-journal")).size(), 0);
}

// The private copies in the temporary folder.
QStringList privateCopies()
{
    return QDir(QDir::tempPath()).entryList({QStringLiteral("r20-copia-planta-*")}, QDir::Dirs | QDir::NoDotAndDotDot);
}

} // namespace

// Every open path reads the state before the killed write: read-write, read-only,
// and read-only where the file may not be written (rolled back in a private copy,
// the file itself left as it is).
TEST(SqliteDatabase, HotJournalOfAKilledWriterIsRolledBack)
{
    QTemporaryDir dir;
    struct Case {
        const char *name;
        Database::Mode mode;
        bool readOnlyMount;
    } cases[] = {
        {"read-write", Database::Mode::ReadWrite, false},
        {"read-only", Database::Mode::ReadOnly, false},
        {"read-only on a read-only mount", Database::Mode::ReadOnly, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QString folder = dir.filePath(QString::fromLatin1(c.name).replace(QLatin1Char(' '), QLatin1Char('-')));
        QDir().mkpath(folder);
        struct Unmount {
            QString path;
            ~Unmount()
            {
                if (!path.isEmpty())
                    ::umount2(QFile::encodeName(path).constData(), MNT_DETACH);
            }
        } unmount;
        if (c.readOnlyMount) {
            if (::geteuid() != 0 || ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0, "size=16m") != 0) {
                std::cout << "[  SKIPPED ] " << c.name << ": mounting a tmpfs needs root\n";
                continue;
            }
            unmount.path = folder;
        }
        const QString path = folder + QStringLiteral("/plant.db");
        fill(path);
        leaveHotJournal(path);
        QByteArray fileBefore, journalBefore;
        if (c.readOnlyMount) {
            ASSERT_EQ(::mount(nullptr, QFile::encodeName(folder).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0);
            QFile f(path), j(path + QStringLiteral("-journal"));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly) && j.open(QIODevice::ReadOnly));
            fileBefore = f.readAll();
            journalBefore = j.readAll();
        }
        for (int open = 0; open < 2; ++open) {
            Database db(path, c.mode);
            EXPECT_EQ(summary(db), QStringLiteral("2000/0"));
            EXPECT_EQ(db.path(), path);
            // A private copy is unlinked as soon as it is open: nothing of it
            // would outlive a kill -9 of this process.
            EXPECT_EQ(privateCopies(), QStringList{});
        }
        if (c.readOnlyMount) {
            QFile f(path), j(path + QStringLiteral("-journal"));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly) && j.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), fileBefore);
            EXPECT_EQ(j.readAll(), journalBefore);
        } else {
            EXPECT_FALSE(QFile::exists(path + QStringLiteral("-journal")));
        }
    }
}

// A process killed while it copied a plant to roll it back leaves its copy;
// the next opening of a plant, by any process, removes it. A copy whose
// process still runs stays.
TEST(SqliteDatabase, CopiesOfKilledProcessesAreRemovedByTheNextOpen)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("plant.db"));
    fill(path);
    auto makeCopy = [](bool dies) {
        const pid_t child = ::fork();
        if (child == 0) {
            QTemporaryDir copy(QDir::tempPath() + QStringLiteral("/r20-copia-planta-XXXXXX"));
            copy.setAutoRemove(false);
            QLockFile lock(copy.filePath(QStringLiteral("em-uso.lock")));
            if (!lock.tryLock(0) || !QFile::copy(QStringLiteral("/proc/self/exe"), copy.filePath(QStringLiteral("plant"))))
                ::_exit(1);
            if (dies)
                ::_exit(0); // the lock is left as a kill leaves it
            ::pause();
        }
        return child;
    };
    const QStringList before = privateCopies();
    const pid_t dead = makeCopy(true);
    int status = 0;
    ::waitpid(dead, &status, 0);
    const pid_t alive = makeCopy(false);
    QStringList made;
    for (int i = 0; i < 500 && made.size() < 2; ++i) {
        QThread::msleep(10);
        made = privateCopies();
        for (const QString &b : before)
            made.removeAll(b);
    }
    ASSERT_EQ(made.size(), 2);
    const pid_t reader = ::fork();
    if (reader == 0) {
        Database db(path, Database::Mode::ReadOnly);
        ::_exit(summary(db) == QStringLiteral("2000/0") ? 0 : 1);
    }
    ::waitpid(reader, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    QStringList after = privateCopies();
    for (const QString &b : before)
        after.removeAll(b);
    EXPECT_EQ(after.size(), 1) << after.join(QLatin1Char(' ')).toStdString();
    ::kill(alive, SIGKILL);
    ::waitpid(alive, &status, 0);
    for (const QString &name : after)
        QDir(QDir::tempPath() + QLatin1Char('/') + name).removeRecursively();
}

