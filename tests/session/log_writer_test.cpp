/*
 * Runs the log writer against real files and compares the exact bytes left on disk. The fixture
 * gives each test its own temporary directory and fixes the process-wide date and time separators,
 * which TearDown puts back. Tests pass a fixed moment to writeLog, so file names and time stamps
 * are known in advance. The last test goes through SaveLog instead, which takes no folder or time,
 * and so it works beside the executable under today's date.
 */
#include "core/error.h"
#include "core/format_settings.h"
#include "session/global_library.h"
#include "session/log_writer.h"

#include "test_printers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "app.h"
#include "small_disk.h"

#include <QCoreApplication>

using namespace r20;
using namespace r20::session;

namespace {

// A file that can't be opened reads as empty, so a missing log and an empty one look the same to
// the caller.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class LogWriterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // Saved before setCurrent replaces it; the other way round TearDown would restore the
        // test's own separators.
        saved = FormatSettings::current();
        FormatSettings fs;
        fs.dateSeparator = QLatin1Char('/');
        fs.timeSeparator = QLatin1Char(':');
        FormatSettings::setCurrent(fs);
        // Neither host nor LogPDV exists yet, so a test can let writeLog create them or put an
        // obstacle there first.
        folder = tmp.path() + QStringLiteral("/host/LogPDV");
    }
    void TearDown() override { FormatSettings::setCurrent(saved); }

    QTemporaryDir tmp;
    QString folder;
    FormatSettings saved;
    // Day and month differ and have one digit, so swapped fields or lost zeros show: 240305 in the
    // name, 05/03/2024 in the line.
    const QDateTime march5 = QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
};

} // namespace

TEST_F(LogWriterTest, FileNameFollowsNomeAndTheDay)
{
    EXPECT_EQ(logFileName(QString(), QDate(2024, 3, 5)), QStringLiteral("Notificacoes_240305.txt"));
    EXPECT_EQ(logFileName(QStringLiteral("Balanca_"), QDate(2031, 12, 31)), QStringLiteral("Balanca_311231.txt"));
}

TEST_F(LogWriterTest, LinesFollowTheInicioAndFimRulesAndAppend)
{
    // The folder and its missing parents are created by the first call.
    writeLog(folder, march5, QStringLiteral("Processo INICIO"), QString());
    writeLog(folder, march5, QStringLiteral("Processo FIM"), QString());
    // With both words the line gets neither the time stamp nor the blank line that FIM alone adds.
    writeLog(folder, march5, QStringLiteral("INICIO e FIM"), QString());
    writeLog(folder, march5, QString::fromUtf8("Pesagem concluída"), QString());
    writeLog(folder, march5, QStringLiteral("inicio fim"), QString()); // the words are case-sensitive
    writeLog(folder, march5.addDays(1), QStringLiteral("next day"), QString());

    EXPECT_EQ(readAll(folder + QStringLiteral("/Notificacoes_240305.txt")),
              QByteArray("Processo INICIO\r\n"
                         "Processo FIM\r\n\r\n"
                         "INICIO e FIM\r\n"
                         "05/03/2024 14:07:09 - Pesagem conclu\xED" "da\r\n"
                         "05/03/2024 14:07:09 - inicio fim\r\n"));
    EXPECT_EQ(readAll(folder + QStringLiteral("/Notificacoes_240306.txt")),
              QByteArray("06/03/2024 14:07:09 - next day\r\n"));
}

TEST_F(LogWriterTest, ControlCharactersCannotForgeLines)
{
    // The literal is split after \x85 because a following c would be read as one more hex digit.
    writeLog(folder, march5, QStringLiteral("a\r\n05/03/2024 00:00:00 - forged\nb\x85" "c"), QStringLiteral("X_"));
    const QByteArray content = readAll(folder + QStringLiteral("/X_240305.txt"));
    EXPECT_EQ(content.count("\r\n"), 1) << content.constData();
    // A bare line feed left in the text would escape the CR LF count above, so each character is
    // also counted alone.
    EXPECT_EQ(content.count('\n'), 1);
    EXPECT_EQ(content.count('\r'), 1);
}

TEST_F(LogWriterTest, HostileNomeIsRefusedAndWritesNothing)
{
    // The last name has no separator at all: two dots in a row are refused anywhere in the nome.
    for (const char *nome : {"../escape_", "sub/dir_", "sub\\dir_", "..", "a..b"}) {
        try {
            writeLog(folder, march5, QStringLiteral("x"), QString::fromLatin1(nome));
            ADD_FAILURE() << nome << ": accepted";
        } catch (const Error &) {
        }
    }
    QStringList everything;
    for (const QFileInfo &fi : QDir(tmp.path()).entryInfoList(QDir::Files | QDir::NoDotAndDotDot))
        everything << fi.fileName();
    EXPECT_TRUE(everything.isEmpty()) << everything.join(QLatin1Char(',')).toStdString();
    // Would exist if sub/dir_ had been cut down to its last part instead of refused.
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/dir_240305.txt")));
}

TEST_F(LogWriterTest, FolderThatCannotBeCreatedIsSilent)
{
    // A file stands where a parent folder should be.
    QFile blocker(tmp.path() + QStringLiteral("/host"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_NO_THROW(writeLog(folder, march5, QStringLiteral("lost"), QString()));
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(LogWriterTest, OtherWriteFailuresRaise)
{
    // The log folder itself exists here, so the silent case above doesn't apply and the failed
    // open must be reported.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/Notificacoes_240305.txt"))); // a folder in the file's place
    EXPECT_THROW(writeLog(folder, march5, QStringLiteral("x"), QString()), Error);
}

// A disk that fills up mid-line: the error is raised and the day's file keeps
// its earlier lines, without half a line after them.
TEST_F(LogWriterTest, FullDiskLeavesTheEarlierLines)
{
    const SmallDisk disk(folder, "16k");
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    const QString small = disk.path();
    const QString file = small + QStringLiteral("/Notificacoes_240305.txt");
    writeLog(small, march5, QStringLiteral("primeira"), QString());
    const QByteArray before = readAll(file);
    // Without this, two failed reads would compare equal at the end.
    ASSERT_FALSE(before.isEmpty());
    // 64 KiB of text can't fit on a 16 KiB disk, so the write must fail part way.
    EXPECT_THROW(writeLog(small, march5, QString(64 * 1024, QLatin1Char('x')), QString()), Error);
    EXPECT_EQ(readAll(file), before);
}

TEST_F(LogWriterTest, SaveLogWritesBesideTheHostProgram)
{
    // applicationDirPath needs an application object, so this comes before hostLogFolder.
    r20::test::app();
    EXPECT_EQ(hostLogFolder(), QCoreApplication::applicationDirPath() + QStringLiteral("/LogPDV"));
    TGlobal_Library library;
    const QString nome = QStringLiteral("r20_session_test_");
    const QString file = hostLogFolder() + QLatin1Char('/') + logFileName(nome, QDate::currentDate());
    // The writer appends, so a file left by an aborted run would spoil the exact comparison.
    QFile::remove(file);
    // INICIO keeps the clock's time out of the line, which makes its bytes predictable.
    library.SaveLog(QStringLiteral("Rotina INICIO"), nome);
    EXPECT_EQ(readAll(file), QByteArray("Rotina INICIO\r\n"));
    QFile::remove(file);
}
