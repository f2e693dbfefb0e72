// r20-host runs the module as the plant's application does; with known
// passwords, a failing login and successful runs must print or write neither
// password anywhere: standard output, standard error (Qt's messages with every
// debug category on), the module's log folder beside the host.

#include "pg_server.h"
#include "plant.h"
#include "test_printers.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using namespace r20;

namespace {

struct HostRun {
    int exitCode = -1;
    QByteArray output; // stdout and stderr
};

HostRun runHost(const QStringList &args, const QString &password, const QString &rolePassword)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("R20_PASSWORD"), password);
    env.insert(QStringLiteral("R20_SENHA_ROLE"), rolePassword);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("*.debug=true"));
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral(R20_HOST_PATH), args);
    HostRun r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.output = "timed out";
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.output = p.readAll();
    return r;
}

// Everything the module may have written beside the host.
QByteArray hostLogs()
{
    QByteArray all;
    const QString folder = QFileInfo(QStringLiteral(R20_HOST_PATH)).absolutePath() + QStringLiteral("/LogPDV");
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}

constexpr char kWrongPassword[] = "Errada=Senha=99";
constexpr char kWrongRole[] = "WRONGROLE31337";

} // namespace

TEST(ModuleHost, NoPasswordInAnyOutput)
{
    test::Plant plant{{.rows = test::PlantRows::Companies}};
    const QString password = QString::fromLatin1(test::kPassword);
    const QString role = QString::fromLatin1(test::kRolePassword);

    QFile connection(plant.dir.path() + QStringLiteral("/connection.txt"));
    ASSERT_TRUE(connection.open(QIODevice::WriteOnly));
    connection.write("SERVER NAME=" + plant.path.toLocal8Bit() + "\r\nUSER NAME=INSPETOR\r\nPASSWORD=" + test::kPassword
                     + "\r\nDEFAULT COMPANY=12\r\n");
    connection.close();

    const auto loginWith = [&](const char *company) {
        return QStringList{QStringLiteral("--server"), plant.path, QStringLiteral("--user"), QStringLiteral("INSPETOR"),
                           QStringLiteral("--company"), QString::fromLatin1(company)};
    };
    const QStringList login = loginWith("1");
    const struct {
        const char *name;
        QStringList args;
        QString password, role;
        int exitCode;
        const char *expected; // text the output must hold
    } cases[] = {
        {"wrong password", login, QString::fromLatin1(kWrongPassword), role, 1, "ORA-01017"},
        {"wrong role password", login, password, QString::fromLatin1(kWrongRole), 1, "ORA-01979"},
        {"unknown company", loginWith("5"), password, role, 1,
         "ORA-20001"},
        {"modal run", login + QStringList{QStringLiteral("--close-after"), QStringLiteral("200")}, password, role, 0, ""},
        {"non-modal run", login + QStringList{QStringLiteral("--non-modal"), QStringLiteral("--close-after"), QStringLiteral("200")},
         password, role, 0, ""},
        {"connection file", {QStringLiteral("--connection"), connection.fileName(), QStringLiteral("--close-after"), QStringLiteral("200")},
         password, role, 0, ""},
    };
    QByteArray everything;
    for (const auto &c : cases) {
        const HostRun r = runHost(c.args, c.password, c.role);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.name << ":\n" << r.output.constData();
        EXPECT_TRUE(r.output.contains(c.expected)) << c.name << ":\n" << r.output.constData();
        everything += r.output;
    }
    everything += hostLogs();
    for (const char *secret : {test::kPassword, test::kRolePassword, kWrongPassword, kWrongRole})
        EXPECT_FALSE(everything.contains(secret)) << secret << " found in:\n" << everything.constData();
}

// The same through the ODBC backend, against the PostgreSQL server of the
// ODBC tests: the wrong password is refused by the server; with the right one
// the connection succeeds and the Oracle role statement is the server's first
// error. Neither password, nor the role password, shows anywhere.
TEST(ModuleHost, NoPasswordInAnyOutputThroughOdbc)
{
    R20_NEED_PG_SERVER(pg);
    const QString &password = pg.password;
    const QStringList login = {QStringLiteral("--server"), pg.serverName(), QStringLiteral("--user"), pg.user,
                               QStringLiteral("--company"), QStringLiteral("1")};
    const QString role = QString::fromLatin1(test::kRolePassword);
    const struct {
        const char *name;
        QString password;
        const char *expected;
    } cases[] = {
        {"wrong password", QString::fromLatin1(kWrongPassword), "password authentication failed"},
        {"connected, role statement refused", password, "IDENTIFIED"},
    };
    QByteArray everything;
    for (const auto &c : cases) {
        const HostRun r = runHost(login, c.password, role);
        EXPECT_EQ(r.exitCode, 1) << c.name << ":\n" << r.output.constData();
        EXPECT_TRUE(r.output.contains(c.expected)) << c.name << ":\n" << r.output.constData();
        everything += r.output;
    }
    everything += hostLogs();
    for (const QByteArray &secret : {password.toUtf8(), QByteArray(kWrongPassword), QByteArray(test::kRolePassword)})
        EXPECT_FALSE(everything.contains(secret)) << secret.constData() << " found in:\n" << everything.constData();
}
