// The module loaded by a host that calls its exports out of the contracted
// order, without a display, or with another connection text: each case runs
// host_harness in a process of its own, which must end normally (no crash in
// the exit handlers, no abort) with the expected line for every step.

#include "plant.h"
#include "test_printers.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <gtest/gtest.h>

using namespace r20;

namespace {

// The display the child process finds. Offscreen selects Qt's offscreen platform, None leaves the
// child with none of the variables Qt looks at, and Unreachable names an X server on :97 that is
// expected not to answer.
enum class Display { Offscreen, None, Unreachable };

// What one harness process left behind. The defaults describe a failed run, so a run given up on a
// timeout fails the checks on both normalExit and exitCode without further marking.
struct HarnessRun {
    bool normalExit = false;
    int exitCode = -1;
    QStringList lines; // standard output
    QByteArray errors; // standard error
};

HarnessRun runHarness(const QStringList &args, Display display)
{
    // The child inherits this process's environment, but the four display variables are removed
    // first so that the result does not depend on the desktop the tests run from. The removal must
    // come before the inserts below, or it would take the chosen platform away again.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("R20_SENHA_ROLE"), QString::fromLatin1(test::kRolePassword));
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE"})
        env.remove(QLatin1String(name));
    if (display == Display::Offscreen)
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (display == Display::Unreachable) {
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), QStringLiteral(":97"));
    }
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(R20_HARNESS_PATH), args);
    HarnessRun r;
    // False after two minutes, and also when the program could not be started. Either way the
    // default HarnessRun goes back with only its errors set.
    if (!p.waitForFinished(120000)) {
        p.kill();
        // Waits for the killed child to be gone before p is destroyed.
        p.waitForFinished();
        r.errors = "timed out";
        return r;
    }
    r.normalExit = p.exitStatus() == QProcess::NormalExit;
    r.exitCode = p.exitCode();
    // The output ends with a newline, which would otherwise add an empty last element: "a\nb\n"
    // must give two lines, since the test compares the count with the expected steps.
    r.lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    r.errors = p.readAllStandardError();
    return r;
}

// Writes a connection text into the plant's directory and returns its path, which the harness
// takes in a "sync=" step. The server is the path of a plant file. With a null company the DEFAULT
// COMPANY line is left out. The path is returned even when the file could not be opened.
QString writeConnection(const test::Plant &plant, const char *name, const QString &server, const char *company)
{
    const QString file = plant.dir.path() + QLatin1Char('/') + QLatin1String(name);
    QFile f(file);
    if (f.open(QIODevice::WriteOnly)) {
        QByteArray text = "SERVER NAME=" + server.toLocal8Bit() + "\r\nUSER NAME=INSPETOR\r\nPASSWORD=" + test::kPassword + "\r\n";
        if (company)
            text += QByteArray("DEFAULT COMPANY=") + company + "\r\n";
        f.write(text);
    }
    return file;
}

// Expected after the "name: " of any step that calls sync, empresa or report once "exit" has run.
// The text holds UTF-8, so the cases convert it with fromUtf8.
constexpr char kReleased[] = "erro: O módulo já foi liberado (LibExit).";

} // namespace

TEST(UnluckyHost, EveryCallOrderEndsCleanly)
{
    test::Plant plant{{.rows = test::PlantRows::Companies}};  // companies 1 and 12
    test::Plant other{{.rows = test::PlantRows::Companies}};  // companies 1 and 30, not 12
    {
        // The inner scope closes this connection before any harness process opens the plant.
        // Renumbering company 12 to 30 leaves company 1 common to both plants and makes 12 and 30
        // tell them apart.
        db::sqlite::Database db(other.path, db::sqlite::Database::Mode::ReadWrite);
        db.exec(QStringLiteral("UPDATE \"VANDO_FIS.EMPRESA\" SET CODIGO_EMPRESA = 30 WHERE CODIGO_EMPRESA = 12"));
    }
    const QString a = QStringLiteral("sync=") + writeConnection(plant, "a.txt", plant.path, "1");
    // The other plant lacks company 12, so this text must fail with ORA-20001. The empresa=1 after
    // it must fail too, although both plants have company 1: the earlier session is not kept. The
    // next text, with company 30, connects, and then empresa=30 works while empresa=12 does not.
    const QString otherCompany12 = QStringLiteral("sync=") + writeConnection(plant, "b12.txt", other.path, "12");
    const QString otherCompany30 = QStringLiteral("sync=") + writeConnection(plant, "b30.txt", other.path, "30");
    // The added ".x" names a plant file that does not exist, for the ORA-12154 case.
    const QString missing = QStringLiteral("sync=") + writeConnection(plant, "m.txt", plant.path + QStringLiteral(".x"), "1");
    // A plant of its own for the "remove=" step, because the plant itself is still needed by the
    // last sync of that case and by the case after it.
    const QString copyPath = plant.dir.path() + QStringLiteral("/copy.db");
    ASSERT_TRUE(QFile::copy(plant.path, copyPath));
    const QString copy = QStringLiteral("sync=") + writeConnection(plant, "c.txt", copyPath, "1");

    // Each argument is one step and prints one line, except "--app" and its value, which print
    // nothing. The QApplication case has seven arguments, hence five steps, and with the closing
    // application line six expected lines.
    const struct {
        const char *name;
        Display display;
        QStringList args;
        QStringList expected; // one line per step, then the application object at the end
    } cases[] = {
        {"every export after LibExit, no display",
         Display::None,
         {QStringLiteral("exit"), a, QStringLiteral("empresa=1"), QStringLiteral("report=modal"), QStringLiteral("exit")},
         {"exit: ok", QString::fromUtf8("sync: ") + QString::fromUtf8(kReleased), QString::fromUtf8("empresa: ") + QString::fromUtf8(kReleased),
          QString::fromUtf8("report: ") + QString::fromUtf8(kReleased), "exit: ok", "application: none"}},
        {"exports after LibExit that followed a report in the module's application",
         Display::Offscreen,
         {a, QStringLiteral("empresa=12"), QStringLiteral("report=modal"), QStringLiteral("report=nonmodal"), QStringLiteral("exit"),
          QStringLiteral("report=modal"), a, QStringLiteral("exit")},
         {"sync: ok", "empresa: ok", "report: ok", "report: ok", "exit: ok", QString::fromUtf8("report: ") + QString::fromUtf8(kReleased),
          QString::fromUtf8("sync: ") + QString::fromUtf8(kReleased), "exit: ok", "application: none"}},
        {"exports after LibExit in the host's QApplication",
         Display::Offscreen,
         {QStringLiteral("--app"), QStringLiteral("widgets"), a, QStringLiteral("report=modal"), QStringLiteral("exit"),
          QStringLiteral("report=nonmodal"), QStringLiteral("empresa=1")},
         {"sync: ok", "report: ok", "exit: ok", QString::fromUtf8("report: ") + QString::fromUtf8(kReleased),
          QString::fromUtf8("empresa: ") + QString::fromUtf8(kReleased), "application: QApplication"}},
        {"no display: the session connects, the report export fails",
         Display::None,
         {a, QStringLiteral("empresa=12"), QStringLiteral("report=modal"), QStringLiteral("exit")},
         {"sync: ok", "empresa: ok", QString::fromUtf8("report: erro: Não há tela disponível"), "exit: ok", "application: none"}},
        {"a display that does not answer",
         Display::Unreachable,
         {a, QStringLiteral("report=nonmodal"), QStringLiteral("exit")},
         {"sync: ok", QString::fromUtf8("report: erro: Não há tela disponível"), "exit: ok", "application: none"}},
        {"a host with a QCoreApplication",
         Display::Offscreen,
         {QStringLiteral("--app"), QStringLiteral("core"), a, QStringLiteral("empresa=1"), QStringLiteral("report=modal"), QStringLiteral("exit")},
         {"sync: ok", "empresa: ok", QString::fromUtf8("report: erro: O programa hospedeiro não tem interface gráfica"), "exit: ok",
          "application: QCoreApplication"}},
        {"the same text twice: the open session stays, its plant file is not opened again",
         Display::None,
         {copy, QStringLiteral("empresa=12"), QStringLiteral("remove=") + copyPath, copy, QStringLiteral("empresa=1"), a,
          QStringLiteral("exit")},
         {"sync: ok", "empresa: ok", "remove: ok", "sync: ok", "empresa: ok", "sync: ok", "exit: ok", "application: none"}},
        {"another plant with a company it lacks, then with one it has",
         Display::None,
         {a, otherCompany12, QStringLiteral("empresa=1"), otherCompany30, QStringLiteral("empresa=30"), QStringLiteral("empresa=12"),
          QStringLiteral("exit")},
         {"sync: ok", "sync: erro: ORA-20001", "empresa: erro:", "sync: ok", "empresa: ok", "empresa: erro: ORA-20001", "exit: ok",
          "application: none"}},
        {"a failed second text leaves the connection closed, the first text opens it again",
         Display::None,
         {a, missing, QStringLiteral("empresa=1"), a, QStringLiteral("empresa=12"), QStringLiteral("exit")},
         {"sync: ok", "sync: erro: ORA-12154", "empresa: erro:", "sync: ok", "empresa: ok", "exit: ok", "application: none"}},
    };
    // Each case gets a new process, so no module state passes from one to the next; only the files
    // in the two plant directories are shared.
    for (const auto &c : cases) {
        const HarnessRun r = runHarness(c.args, c.display);
        const QString shown = r.lines.join(QLatin1Char('\n')) + QStringLiteral("\n--- stderr:\n") + QString::fromUtf8(r.errors);
        EXPECT_TRUE(r.normalExit) << c.name << ": the process died\n" << shown.toStdString();
        EXPECT_EQ(r.exitCode, 0) << c.name << "\n" << shown.toStdString();
        // Fatal on purpose: the loop below indexes r.lines by the expected count and would read
        // past the end of a shorter output. It ends the whole test, so later cases do not run.
        ASSERT_EQ(r.lines.size(), c.expected.size()) << c.name << "\n" << shown.toStdString();
        // The expected texts are prefixes. "empresa: erro:" accepts any message, while "sync:
        // erro: ORA-20001" fixes the code and leaves the rest of the wording free.
        for (qsizetype i = 0; i < c.expected.size(); ++i)
            EXPECT_TRUE(r.lines[i].startsWith(c.expected[i])) << c.name << ", step " << i << ": " << r.lines[i].toStdString()
                                                              << "\nexpected: " << c.expected[i].toStdString();
        // The connection texts hold the password, which must not reach the error output even when
        // a connection fails.
        EXPECT_FALSE(r.errors.contains(test::kPassword)) << c.name;
    }
}
