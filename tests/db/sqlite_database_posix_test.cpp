// A killed writer's hot journal, on Linux (a forked writer, a read-only mount).

#include "db/sqlite/sqlite_database.h"

#include "core/error.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include "test_printers.h"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iostream>

using namespace r20;
using r20::db::sqlite::Database;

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

QString summary(Database &db)
{
    auto q = db.prepare(QStringLiteral("SELECT count(*), sum(v LIKE 'torn%') FROM t"));
    q.step();
    return q.column(0).toString() + QLatin1Char('/') + q.column(1).toString();
}

void fill(const QString &path)
{
    Database db(path, Database::Mode::Create);
    db.exec(QStringLiteral("CREATE TABLE t (k INTEGER PRIMARY KEY, v TEXT);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                           "INSERT INTO t SELECT i, printf('%0400d', i) FROM n;"));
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
