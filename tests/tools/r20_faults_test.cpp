// The r20 commands as an unlucky user meets them: signals, killed writers,
// interrupted builds, files that are not plants, bad dates. Every case looks
// at what is on disk afterwards.

#include "db/sqlite/sqlite_database.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <functional>
#include <map>

namespace {

const QString kRole = QStringLiteral("FAULTROLE1");
const QString kPassword = QStringLiteral("senha-faltas");

struct Result {
    int code;
    QString out, err;
};

// Runs r20; `during`, when given, acts on the running process (sends a signal).
// `env` adds variables to the environment, or removes those given a null value.
Result r20(const QStringList &args, const QString &stdinText = {}, const std::function<void(QProcess &)> &during = {},
           const std::map<QString, QString> &env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("R20_SENHA_ROLE"), kRole);
    e.insert(QStringLiteral("R20_PASSWORD"), kPassword);
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/nonexistent-r20-config"));
    for (const auto &[name, value] : env) {
        if (value.isNull())
            e.remove(name);
        else
            e.insert(name, value);
    }
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(R20_BINARY), args);
    p.write(stdinText.toUtf8());
    // The whole script reaches the command before `during` acts on it.
    while (p.bytesToWrite() > 0 && p.waitForBytesWritten(10000)) {
    }
    p.closeWriteChannel();
    if (during)
        during(p);
    if (!p.waitForFinished(180000))
        ADD_FAILURE() << "r20 did not finish";
    // A process ended by the signal itself (no clean stop) shows as a crash.
    const int code = p.exitStatus() == QProcess::CrashExit ? -1 : p.exitCode();
    return {code, QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

std::function<void(QProcess &)> signalWhen(const std::function<bool()> &ready, int signal)
{
    return [ready, signal](QProcess &p) {
        for (int i = 0; i < 1200 && !ready() && p.state() != QProcess::NotRunning; ++i)
            QThread::msleep(50);
        ::kill(pid_t(p.processId()), signal);
    };
}

std::function<bool()> after(int ms)
{
    return [ms, n = 0]() mutable { return (n += 50) >= ms; };
}

QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QStringList initDb(const QString &plant)
{
    return {QStringLiteral("init-db"), plant, QStringLiteral("--user"), QStringLiteral("carga"),
            QStringLiteral("--weak-hash-for-tests")};
}

QStringList sql(const QString &plant, bool write)
{
    QStringList args{QStringLiteral("sql"), QStringLiteral("--server"), plant, QStringLiteral("--user"), QStringLiteral("CARGA")};
    if (write)
        args << QStringLiteral("--write");
    return args;
}

QString countries(const QString &plant)
{
    const Result r = r20(sql(plant, false), QStringLiteral("select count(*) n from vando_fis.pais;"));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    return r.out.section(QLatin1Char('\n'), 1, 1);
}

QString inserts(int first, int count)
{
    QString script;
    for (int i = first; i < first + count; ++i)
        script += QStringLiteral("insert into vando_fis.pais (id_pais, descricao) values (%1, 'PAIS %1');\n").arg(i);
    return script;
}

// A statement that runs for minutes on 300 countries: the signal finds it running.
const QString kEndless = QStringLiteral(
    "select count(*) from vando_fis.pais a, vando_fis.pais b, vando_fis.pais c, vando_fis.pais d;\n");

TEST(R20Faults, PlantFilesArePrivateAndBadDatesAreUsageErrors)
{
    QTemporaryDir dir;
    const mode_t saved = ::umask(022);
    const QString plant = dir.filePath(QStringLiteral("plant.db"));
    const Result made = r20(initDb(plant));
    ::umask(saved);
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(plant).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u); // it holds the password hashes
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("plant.db")});

    const QString demo = dir.filePath(QStringLiteral("demo.plant"));
    struct Case {
        const char *name;
        QStringList args;
        const char *option;
    } cases[] = {
        {"two-digit year", {"pdf", "--server", plant, "--user", "CARGA", "--out", dir.filePath("r.pdf"), "--from", "11/12/26"}, "--from"},
        {"negative year", {"pdf", "--server", plant, "--user", "CARGA", "--out", dir.filePath("r.pdf"), "--to", "01/01/-100"}, "--to"},
        {"before 1900", {"pdf", "--server", plant, "--user", "CARGA", "--out", dir.filePath("r.pdf"), "--from", "31/12/1899"}, "--from"},
        {"no such day", {"pdf", "--server", plant, "--user", "CARGA", "--out", dir.filePath("r.pdf"), "--slaughter-from",
                         "30/02/2024", "--slaughter-to", "01/03/2024"}, "--slaughter-from"},
        {"year first", {"pdf", "--server", plant, "--user", "CARGA", "--out", dir.filePath("r.pdf"), "--to", "2024-03-15"}, "--to"},
        {"demo last day, two-digit year", {"demo-db", demo, "--user", "x", "--last-day", "15/03/24"}, "--last-day"},
        {"demo last day, year 0026", {"demo-db", demo, "--user", "x", "--last-day", "0026-03-15"}, "--last-day"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = r20(c.args);
        EXPECT_EQ(r.code, 2) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QLatin1String(c.option))) << r.err.toStdString();
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("plant.db")});
    }
}

TEST(R20Faults, FilesThatAreNotPlants)
{
    QTemporaryDir dir;
    const QString empty = dir.filePath(QStringLiteral("empty.plant"));
    QFile(empty).open(QIODevice::WriteOnly);
    const QString text = dir.filePath(QStringLiteral("notes.plant"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4096, 'x'));
    }
    const QString other = dir.filePath(QStringLiteral("other.db"));
    {
        r20::db::sqlite::Database db(other, r20::db::sqlite::Database::Mode::Create);
        db.exec(QStringLiteral("CREATE TABLE clientes (id INTEGER)"));
    }
    struct Case {
        const char *name;
        QString path;
        const char *why;
    } cases[] = {
        {"empty file", empty, "vazio"},
        {"not SQLite", text, "não é um banco de dados SQLite"},
        {"SQLite without the plant's tables", other, "não tem as tabelas da planta"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = readAll(c.path);
        for (bool write : {false, true}) {
            const Result r = r20(sql(c.path, write), QStringLiteral("select 1 from dual;"));
            EXPECT_EQ(r.code, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromUtf8("\"%1\" não é uma base da planta").arg(c.path))) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.why))) << r.err.toStdString();
            EXPECT_FALSE(r.err.contains(QLatin1String("ORA-01017"))) << r.err.toStdString();
        }
        EXPECT_EQ(readAll(c.path), before);
    }
    EXPECT_EQ(entries(dir.path()).size(), 3);
}

// r20 sql --write: one transaction, whatever ends it.
TEST(R20Faults, SqlWriteIsAllOrNothing)
{
    QTemporaryDir dir;
    const QString plant = dir.filePath(QStringLiteral("plant.db"));
    ASSERT_EQ(r20(initDb(plant)).code, 0);
    ASSERT_EQ(r20(sql(plant, true), inserts(1, 1)).code, 0);
    const QString journal = plant + QStringLiteral("-journal");
    auto journalSeen = [journal] { return QFileInfo(journal).size() > 0; };

    struct Case {
        const char *name;
        QString script;
        std::function<void(QProcess &)> during;
        int code;
        const char *message;
    } cases[] = {
        {"a failing statement", inserts(100, 300) + QStringLiteral("insert into vando_fis.pais (id_pais) values ('x');\n"),
         {}, 1, "instrução 301 (linha 301)"},
        {"SIGTERM", inserts(100, 300) + kEndless, signalWhen(journalSeen, SIGTERM), 143, "SIGTERM"},
        {"SIGINT", inserts(100, 300) + kEndless, signalWhen(journalSeen, SIGINT), 130, "SIGINT"},
        {"SIGQUIT", inserts(100, 300) + kEndless, signalWhen(journalSeen, SIGQUIT), 131, "SIGQUIT"},
        // A killed writer leaves its journal; the next read, read-only, rolls it back.
        {"SIGKILL", inserts(100, 300) + kEndless, signalWhen(journalSeen, SIGKILL), -1, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = r20(sql(plant, true), c.script, c.during);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
        EXPECT_EQ(countries(plant), QStringLiteral("1"));
        EXPECT_FALSE(QFile::exists(journal));
        EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("plant.db")});
    }
}

// An interrupted or killed build leaves nothing: no plant, no temporary file;
// a rerun then works.
TEST(R20Faults, InterruptedPlantBuilds)
{
    QTemporaryDir dir;
    const QString plant = dir.filePath(QStringLiteral("demo.plant"));
    const QStringList demo{QStringLiteral("demo-db"), plant, QStringLiteral("--user"), QStringLiteral("inspetor"),
                           QStringLiteral("--scale"), QStringLiteral("20"), QStringLiteral("--weak-hash-for-tests")};
    struct Case {
        const char *name;
        int signal;
        int code;
    } cases[] = {{"SIGTERM", SIGTERM, 143}, {"SIGINT", SIGINT, 130}, {"SIGKILL", SIGKILL, -1}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = r20(demo, {}, signalWhen(after(1500), c.signal));
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        EXPECT_EQ(entries(dir.path()), QStringList{});
    }
    const Result r = r20(initDb(plant));
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
}

// A plant with 300 countries, made through r20 itself.
QString plantWithCountries(const QTemporaryDir &dir, const QString &name)
{
    const QString plant = dir.filePath(name);
    EXPECT_EQ(r20(initDb(plant)).code, 0);
    EXPECT_EQ(r20(sql(plant, true), inserts(1, 300)).code, 0);
    return plant;
}

// Overwrites `count` bytes at `offset` with a pattern no page has.
void scribble(const QString &path, qint64 offset, qint64 count)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    f.write(QByteArray(int(count), char(0xA5)));
}

// Where a table's first page starts in the file.
qint64 offsetOf(const QString &plant, const QString &table)
{
    r20::db::sqlite::Database db(plant, r20::db::sqlite::Database::Mode::ReadOnly);
    auto q = db.prepare(QStringLiteral("SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
                                       "WHERE name = '%1'").arg(table));
    EXPECT_TRUE(q.step());
    return (q.column(0).toInt64() - 1) * q.column(1).toInt64();
}

// What a user meets when the plant file itself is in trouble: another program
// writing it, a damaged page, a truncated copy. Each says so in Portuguese
// and names the plant; `r20 verifica` tells IT what is wrong.
TEST(R20Faults, BusyDamagedAndTruncatedPlants)
{
    QTemporaryDir dir;
    const QString sound = plantWithCountries(dir, QStringLiteral("boa.plant"));
    const QString count = QStringLiteral("select count(*) n from vando_fis.pais;");

    // Another program writing: a read waits, then gives up with the plant's name.
    {
        r20::db::sqlite::Database writer(sound, r20::db::sqlite::Database::Mode::ReadWrite);
        writer.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        const Result r = r20(sql(sound, false), count);
        EXPECT_EQ(r.code, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8("A planta \"%1\" está sendo gravada por outro programa; tente novamente.").arg(sound)))
            << r.err.toStdString();
        writer.exec(QStringLiteral("ROLLBACK"));
        // A load meets a writer that holds its place (but lets readers read).
        writer.exec(QStringLiteral("BEGIN IMMEDIATE"));
        EXPECT_EQ(r20(sql(sound, false), count).code, 0);
        const Result load = r20(sql(sound, true), inserts(900, 1));
        EXPECT_EQ(load.code, 1);
        EXPECT_TRUE(load.err.contains(QString::fromUtf8("está sendo gravada por outro programa"))) << load.err.toStdString();
        writer.exec(QStringLiteral("ROLLBACK"));
    }
    const Result ok = r20({QStringLiteral("verifica"), sound});
    EXPECT_EQ(ok.code, 0) << ok.err.toStdString();
    EXPECT_TRUE(ok.out.contains(QString::fromUtf8("está íntegra"))) << ok.out.toStdString();

    // A damaged page: the countries' table.
    const QString damaged = dir.filePath(QStringLiteral("danificada.plant"));
    ASSERT_TRUE(QFile::copy(sound, damaged));
    const qint64 offset = offsetOf(damaged, QStringLiteral("VANDO_FIS.PAIS"));
    ASSERT_GT(offset, 0);
    scribble(damaged, offset + 8, 1000);
    // A copy cut in half.
    const QString truncated = dir.filePath(QStringLiteral("truncada.plant"));
    ASSERT_TRUE(QFile::copy(sound, truncated));
    ASSERT_TRUE(QFile::resize(truncated, QFileInfo(sound).size() / 2));

    struct Case {
        const char *name;
        QString plant;
        const char *verified; // in what `r20 verifica` says
    } cases[] = {
        {"damaged", damaged, "página"},
        {"truncated", truncated, "truncado"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every country's row, read from the table itself (a count reads an index).
        const Result r = r20(sql(c.plant, false), QStringLiteral("select max(descricao) d from vando_fis.pais;"));
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.err.contains(QString::fromUtf8("A planta \"%1\" está danificada").arg(c.plant))) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("r20 verifica"))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(QStringLiteral("malformed"))) << r.err.toStdString();

        const Result v = r20({QStringLiteral("verifica"), c.plant});
        EXPECT_EQ(v.code, 1) << v.out.toStdString();
        EXPECT_TRUE(v.err.contains(QString::fromUtf8("A planta \"%1\" tem problemas").arg(c.plant))) << v.err.toStdString();
        EXPECT_TRUE(v.err.contains(QString::fromUtf8(c.verified))) << v.err.toStdString();
        EXPECT_TRUE(v.err.contains(QString::fromUtf8("restaure a última cópia de segurança"))) << v.err.toStdString();
        for (const char *english : {"malformed", " page ", "Tree ", "missing", "error code"})
            EXPECT_FALSE(v.err.contains(QLatin1String(english))) << english << " in:\n" << v.err.toStdString();
    }
    const Result notAPlant = r20({QStringLiteral("verifica"), dir.filePath(QStringLiteral("nenhuma.plant"))});
    EXPECT_EQ(notAPlant.code, 1);
    EXPECT_TRUE(notAPlant.err.contains(QString::fromUtf8("o arquivo não existe"))) << notAPlant.err.toStdString();
}

// r20 sql prints rows as they come: a result of billions of rows starts at
// once, and Ctrl+C stops it at once.
TEST(R20Faults, SqlStreamsALargeResultAndStopsAtOnce)
{
    QTemporaryDir dir;
    const QString plant = plantWithCountries(dir, QStringLiteral("plant.db"));
    const QString crossJoin = QStringLiteral(
        "select a.id_pais, b.descricao, c.id_pais, d.descricao from vando_fis.pais a, vando_fis.pais b, "
        "vando_fis.pais c, vando_fis.pais d;\n");
    const Result r = r20(sql(plant, false), crossJoin, [](QProcess &p) {
        for (int i = 0; i < 600 && p.bytesAvailable() < 1000000 && p.state() == QProcess::Running; ++i)
            p.waitForReadyRead(100);
        ::kill(pid_t(p.processId()), SIGINT);
    });
    EXPECT_EQ(r.code, 130) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("SIGINT"))) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    ASSERT_GT(lines.size(), 10000) << "no rows came before the stop";
    EXPECT_EQ(lines.first(), QStringLiteral("ID_PAIS\tDESCRICAO\tID_PAIS\tDESCRICAO"));
    EXPECT_EQ(lines.at(1), QStringLiteral("1\tPAIS 1\t1\tPAIS 1"));
}

// Messages a user meets on the command line: a write without --write says what
// is missing, a mistaken megabyte is echoed shortened, and no password shows,
// whatever path prints it (an error naming it, a row holding it).
TEST(R20Faults, WhatTheCommandLinePrints)
{
    QTemporaryDir dir;
    const QString plant = dir.filePath(QStringLiteral("plant.db"));
    ASSERT_EQ(r20(initDb(plant)).code, 0);

    const Result write = r20(sql(plant, false), inserts(1, 1));
    EXPECT_EQ(write.code, 1);
    EXPECT_TRUE(write.err.contains(QStringLiteral("foi aberta só para leitura"))) << write.err.toStdString();
    EXPECT_TRUE(write.err.contains(QStringLiteral("--write"))) << write.err.toStdString();

    const QString huge(20000, QLatin1Char('9'));
    const Result longValue = r20({QStringLiteral("pdf"), QStringLiteral("--server"), plant, QStringLiteral("--user"),
                                  QStringLiteral("CARGA"), QStringLiteral("--out"), dir.filePath(QStringLiteral("r.pdf")),
                                  QStringLiteral("--from"), huge});
    EXPECT_EQ(longValue.code, 2);
    EXPECT_LT(longValue.err.size(), 400) << longValue.err.toStdString();
    EXPECT_TRUE(longValue.err.contains(QStringLiteral("--from"))) << longValue.err.toStdString();
    EXPECT_TRUE(longValue.err.contains(QStringLiteral("20000 caracteres"))) << longValue.err.toStdString();

    struct Case {
        const char *name;
        QString script;
    } cases[] = {
        {"a table named as the role password", QStringLiteral("select * from %1;").arg(kRole)},
        {"the role password in lower case", QStringLiteral("select * from %1;").arg(kRole.toLower())},
        {"an unknown column named as it", QStringLiteral("select 1 from dual where %1 = 1;").arg(kRole)},
        {"a row holding the user's password", QStringLiteral("select '%1' senha from dual;").arg(kPassword)},
        {"a column named as the role password", QStringLiteral("select 1 \"%1\" from dual;").arg(kRole)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = r20(sql(plant, false), c.script);
        for (const QString &secret : {kRole, kRole.toLower(), kPassword}) {
            EXPECT_FALSE(r.out.contains(secret, Qt::CaseInsensitive)) << r.out.toStdString();
            EXPECT_FALSE(r.err.contains(secret, Qt::CaseInsensitive)) << r.err.toStdString();
        }
        EXPECT_TRUE((r.out + r.err).contains(QStringLiteral("****"))) << r.out.toStdString() << r.err.toStdString();
    }
}

// Qt says nothing on a user's standard error, also where the session has no
// runtime folder (cron, su).
TEST(R20Faults, NoQtWarningsOnStandardError)
{
    QTemporaryDir dir;
    const QString plant = dir.filePath(QStringLiteral("plant.db"));
    ASSERT_EQ(r20(initDb(plant)).code, 0);
    const Result r = r20({QStringLiteral("pdf"), QStringLiteral("--server"), plant, QStringLiteral("--user"), QStringLiteral("CARGA"),
                          QStringLiteral("--out"), dir.filePath(QStringLiteral("r.pdf"))},
                         {}, {}, {{QStringLiteral("XDG_RUNTIME_DIR"), QString()}, {QStringLiteral("QT_QPA_PLATFORM"), QString()}});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    for (const char *qt : {"QStandardPaths", "XDG_RUNTIME_DIR", "QFont", "qt.", "QPainter"})
        EXPECT_FALSE(r.err.contains(QLatin1String(qt))) << r.err.toStdString();
}

// The process holds passwords: it writes no core file.
TEST(R20Faults, NoCoreDumps)
{
    QProcess p;
    p.start(QStringLiteral(R20_BINARY), {QStringLiteral("sql"), QStringLiteral("--server"), QStringLiteral("/nonexistent.plant"),
                                         QStringLiteral("--user"), QStringLiteral("x"), QStringLiteral("-")});
    ASSERT_TRUE(p.waitForStarted());
    // The command waits for its script on the standard input, which stays open.
    // Wait for both limits: under AddressSanitizer the soft one is 0 before
    // main() starts, and only the program's own call sets the hard one.
    const QLatin1String noCore("Max core file size 0 0 ");
    QString limit;
    for (int i = 0; i < 600 && !limit.startsWith(noCore); ++i) {
        QThread::msleep(50);
        QFile limits(QStringLiteral("/proc/%1/limits").arg(p.processId()));
        if (limits.open(QIODevice::ReadOnly))
            for (const QString &line : QString::fromUtf8(limits.readAll()).split(QLatin1Char('\n')))
                if (line.startsWith(QLatin1String("Max core file size")))
                    limit = line.simplified() + QLatin1Char(' ');
    }
    EXPECT_TRUE(limit.startsWith(noCore)) << limit.toStdString();
    p.kill();
    p.waitForFinished();
}

} // namespace
