#include "core/error.h"
#include "core/file_system.h"
#include "core/safe_file.h"
#include "core/settings.h"
#include "session/ansi_codepage.h"
#include "session/secrets.h"
#include "session/passwords.h"

#include "platform_files.h"
#include "test_printers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <functional>

using namespace r20;
using namespace r20::session;

namespace {

// Runs `f`, expects an r20::Error and returns its message.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.message();
    }
    ADD_FAILURE() << "no error raised";
    return {};
}

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(config.isValid());
        qunsetenv("R20_SENHA_ROLE");
        qunsetenv("R20_SENHA_USUARIO_PDV");
    }

    enum class Access { OwnerOnly, Everyone };
    void writeIni(const QByteArray &content, Access access)
    {
        QDir().mkpath(folder.path() + QStringLiteral("/r20"));
        // Made private from the start, as a private file is made: some file
        // systems under Wine take an access list only when a file is created.
        writeFileSafely(
            settingsFilePath(), [&](QIODevice &device) { device.write(content); }, NewFile::OwnerOnly);
        if (access == Access::Everyone) {
            ASSERT_TRUE(test::letEveryoneRead(settingsFilePath()));
        }
    }

    QTemporaryDir config;
    test::TemporarySettingsFolder folder{config.path()};
};

} // namespace

TEST_F(SettingsTest, EnvironmentComesFirstThenThePrivateSettingsFile)
{
    EXPECT_EQ(settingsFilePath(), folder.path() + QStringLiteral("/r20/r20.ini"));
    writeIni("SenhaRole=FROMFILE123\nSenhaUsuarioPDV=k3092e7415m2096t\n", Access::OwnerOnly);
    EXPECT_EQ(SenhaRole(), QStringLiteral("FROMFILE123"));
    EXPECT_EQ(SenhaUsuarioPDV(), QStringLiteral("k3092e7415m2096t"));

    qputenv("R20_SENHA_ROLE", "FROMENV456");
    qputenv("R20_SENHA_USUARIO_PDV", "envpdv");
    EXPECT_EQ(SenhaRole(), QStringLiteral("FROMENV456"));
    EXPECT_EQ(SenhaUsuarioPDV(), QStringLiteral("envpdv"));
}

TEST_F(SettingsTest, RefusesWhatIsMissingUnsafeOrMalformedWithoutShowingTheValue)
{
    // Not configured anywhere: the message says where to put it.
    QString m = errorOf([] { SenhaRole(); });
    EXPECT_TRUE(m.contains(QLatin1String("R20_SENHA_ROLE"))) << m.toStdString();
    EXPECT_TRUE(m.contains(QDir::toNativeSeparators(settingsFilePath()))) << m.toStdString();

    // A file others may read is refused, with the command that keeps it to its owner.
    writeIni("SenhaRole=SECRETROLE99\n", Access::Everyone);
    m = errorOf([] { SenhaRole(); });
    EXPECT_TRUE(m.contains(ownerOnlyCommand(settingsFilePath()))) << m.toStdString();
    EXPECT_FALSE(m.contains(QLatin1String("SECRETROLE99")));

    // The role password is pasted into SET ROLE: only letters and digits pass.
    for (const char *bad : {"ABC DEF", "ABC;DROP", "X'--", "ÄBC"}) {
        qputenv("R20_SENHA_ROLE", bad);
        m = errorOf([] { SenhaRole(); });
        EXPECT_TRUE(m.contains(QString::fromUtf8("letras e dígitos"))) << bad;
        EXPECT_FALSE(m.contains(QString::fromUtf8(bad))) << bad;
    }
}

TEST(Secrets, RegisteredValuesAndPasswordFormsAreMasked)
{
    registerSecret(QStringLiteral("Tr0ub4dor&3"));
    const struct {
        const char *in, *out;
    } cases[] = {
        {"login failed for Tr0ub4dor&3", "login failed for ****"},
        {"Database=x;Password=hunter2;User=y", "Database=x;Password=****;User=y"},
        {"SET ROLE VANDO_USER IDENTIFIED BY ABC123", "SET ROLE VANDO_USER IDENTIFIED BY ****"},
        {"senhaRole = zzz", "senhaRole = ****"},
        {"nothing secret here", "nothing secret here"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(redactSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
    forgetSecrets();
}

// Short and common passwords are masked where they stand as a value or a
// token of their own, never inside a word, a path or a number: a gap there
// would garble the message and show the password to whoever knows the text.
TEST(Secrets, OnlyWholeTokensAndValuesAreMasked)
{
    const struct {
        const char *secret, *in, *out;
    } cases[] = {
        {"demo", "ORA-12154: plant database not found: /srv/plants/demo-sul.plant",
         "ORA-12154: plant database not found: /srv/plants/demo-sul.plant"},
        {"demo", "demonstração da planta demo2", "demonstração da planta demo2"},
        {"demo", "login failed for demo", "login failed for ****"},
        {"demo", "senha recusada: 'demo'.", "senha recusada: '****'."},
        {"demo", "DRIVER={X};UID=u;PWD=demo;DBQ=p", "DRIVER={X};UID=u;PWD=****;DBQ=p"},
        {"demo", "PWD=demo2;UID=u", "PWD=****;UID=u"},
        {"senha", "ORA-01017: nome de usuário/senha inválidos; logon negado",
         "ORA-01017: nome de usuário/senha inválidos; logon negado"},
        {"password", "Password=password", "Password=****"},
        {"password", "login recusado para password.", "login recusado para ****."},
        {"2024", "Produção de 05/03/2024 a 2024-03-09, lote 12024", "Produção de 05/03/2024 a 2024-03-09, lote 12024"},
        {"2024", "SET ROLE VANDO_USER IDENTIFIED BY \"2024\"", "SET ROLE VANDO_USER IDENTIFIED BY ****"},
        {"2024", "senha (2024) recusada", "senha (****) recusada"},
        // Oracle echoes an unquoted name in upper case: any letter case counts.
        {"DemoRole2024", "ORA-00942: a tabela ou view não existe: DEMOROLE2024", "ORA-00942: a tabela ou view não existe: ****"},
        {"DEMOROLE2024", "Esperado ',', mas encontrado 'demorole2024'", "Esperado ',', mas encontrado '****'"},
        // Values quoted by a driver are masked whole, whatever they hold.
        {"a b;c}", "DSN=x;PWD={a b;c}}};UID=u", "DSN=x;PWD=****;UID=u"},
        {"a b;c}", "connect failed: PASSWORD='a b;c}' ", "connect failed: PASSWORD=**** "},
        // A known secret after PWD= is masked whole even with a blank in it.
        {"minha senha", "PWD=minha senha;UID=u", "PWD=****;UID=u"},
    };
    for (const auto &c : cases) {
        registerSecret(QString::fromUtf8(c.secret));
        EXPECT_EQ(redactSecrets(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.secret << " in " << c.in;
        forgetSecrets();
    }

    // A secret that is forgotten is no longer masked as a token; the value forms still are.
    registerSecret(QStringLiteral("velha123"));
    registerSecret(QStringLiteral("nova456"));
    forgetSecret(QStringLiteral("velha123"));
    EXPECT_EQ(redactSecrets(QStringLiteral("velha123 nova456 PWD=velha123")), QStringLiteral("velha123 **** PWD=****"));
    forgetSecrets();
}

namespace {
QStringList g_captured;
void capture(QtMsgType, const QMessageLogContext &, const QString &message) { g_captured << message; }
} // namespace

TEST(Secrets, QtMessagesPassThroughTheFilter)
{
    const QtMessageHandler before = qInstallMessageHandler(capture);
    installSecretFilter();
    installSecretFilter(); // a second install must not chain the filter to itself
    registerSecret(QStringLiteral("DriverSecret77"));
    qWarning("driver: connect with password DriverSecret77 failed");
    qDebug() << "params" << QStringLiteral("PASSWORD=whatever");
    removeSecretFilter();
    qWarning("after DriverSecret77");
    qInstallMessageHandler(before);

    ASSERT_EQ(g_captured.size(), 3);
    EXPECT_EQ(g_captured[0], QStringLiteral("driver: connect with password **** failed"));
    EXPECT_FALSE(g_captured[1].contains(QLatin1String("whatever"))) << g_captured[1].toStdString();
    EXPECT_EQ(g_captured[2], QStringLiteral("after DriverSecret77")); // the filter is gone again
}

TEST(AnsiCodePage, RoundTripsWindows1252)
{
    const QByteArray bytes("Produ\xE7\xE3o \x80 \x93x\x94");
    const QString text = fromAnsi(bytes);
    EXPECT_EQ(text, QString::fromUtf8("Produção € “x”"));
    EXPECT_EQ(toAnsi(text), bytes);
    EXPECT_EQ(toAnsi(QString::fromUtf8("ж")), QByteArray("?"));
}
