/*
 * Checks what happens when the library's connections open: which setup steps run, in what order,
 * and what remains after one fails. A recording extension wraps the real plant extension and notes
 * each step in a trace before passing it on. A test fills the login parameters, opens the
 * connection, then compares the trace with the expected steps and reads the session's company
 * back. The secondary connection is tested through its before-connect handler alone, without
 * opening it.
 */
#include "core/error.h"
#include "core/format_settings.h"
#include "db/sqlite/embedded.h"
#include "plantdb/session_objects.h"
#include "session/global_library.h"
#include "session/db_routines.h"

#include "plant.h"
#include "test_printers.h"

#include <gtest/gtest.h>

#include <memory>

using namespace r20;
using namespace r20::session;

namespace {

// The plant's session objects, with a trace of what the session setup ran.
class RecordingExtension : public db::sqlite::Extension {
public:
    void connect(db::sqlite::Session &s, const QString &user, const QString &password) override
    {
        // Noted before the call is passed on, so a step that throws still appears in the trace.
        trace << QStringLiteral("connect");
        inner.connect(s, user, password);
    }
    void setRole(db::sqlite::Session &s, const QString &role, const QString &password) override
    {
        trace << QStringLiteral("role");
        inner.setRole(s, role, password);
    }
    std::vector<db::sqlite::Routine> routines() const override
    {
        std::vector<db::sqlite::Routine> list = inner.routines();
        // Each routine is replaced by a wrapper that notes its name and then runs the original.
        // The captures copy the original call before r.call is overwritten; otherwise the wrapper
        // would call itself. They also hold this, so the recorder must outlive the routines it
        // hands out.
        for (db::sqlite::Routine &r : list)
            r.call = [this, name = r.qualifiedName, call = r.call](db::sqlite::Session &s, std::span<const Variant> a) {
                trace << name;
                return call(s, a);
            };
        return list;
    }

    plantdb::PlantExtension inner;
    // Mutable because routines() is const and its wrappers append through a const this.
    mutable QStringList trace;
};

class GlobalLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before a test opens its connection, since the trace depends on the session
        // using this recorder.
        extension = std::make_shared<RecordingExtension>();
        db::sqlite::installExtension(extension);
        qputenv("R20_SENHA_ROLE", test::kRolePassword);
        saved = FormatSettings::current();
    }
    void TearDown() override
    {
        db::sqlite::installExtension(nullptr);
        FormatSettings::setCurrent(saved);
    }

    // Fills the parameters without opening anything. A missing company removes the entry, while an
    // empty string keeps an entry with no text, so the two cases can be tested apart. Repeated
    // calls overwrite the earlier values.
    void setLogin(const QString &user, const QString &password, const std::optional<QString> &company)
    {
        auto &p = library.DBXConnection.params();
        p.setValue(QStringLiteral("Database"), plant.path);
        p.setValue(QStringLiteral("User_Name"), user);
        p.setValue(QStringLiteral("Password"), password);
        if (company)
            p.setValue(QStringLiteral("DEFAULT COMPANY"), *company);
        else
            p.remove(QStringLiteral("DEFAULT COMPANY"));
    }

    // Members are destroyed in reverse order, so the library and its connections go before the
    // recorder and the database they use.
    test::Plant plant{{.rows = test::PlantRows::Companies}};
    // The fixture keeps its own share of the installed recorder in order to read and clear the
    // trace.
    std::shared_ptr<RecordingExtension> extension;
    TGlobal_Library library;
    FormatSettings saved;
};

// The order matters: the role is set before the two routines are called, and the company comes
// last.
const QStringList kFullSetup = {QStringLiteral("connect"), QStringLiteral("role"),
                                QStringLiteral("VANDO.SET_NLS_PARAMETERS"), QStringLiteral("VANDO.PKG_VANDO.SET_EMPRESA")};

} // namespace

// Building the library connects nothing, which leaves room to fill in the parameters first.
TEST_F(GlobalLibraryTest, StartsClosedWithTheConnectionSettings)
{
    EXPECT_FALSE(library.DBXConnection.isOpen());
    EXPECT_FALSE(library.SQLconectionThreads.isOpen());
    EXPECT_EQ(library.DBXConnection.connectionName, QStringLiteral("OracleConnection"));
    EXPECT_EQ(library.DBXConnection.driverId, QStringLiteral("Ora"));
    EXPECT_FALSE(library.DBXConnection.loginPrompt);
    EXPECT_FALSE(library.ePDVOFFLine);
}

TEST_F(GlobalLibraryTest, SessionSetupMakesDefaultCompanyTheSessionsCompany)
{
    // With a comma as the separator, "12,0" reads as 12 but "12.0" is not a number and falls back
    // to 0. Absent, empty and unreadable companies all end as 0 without an error.
    FormatSettings comma;
    comma.decimalSeparator = QLatin1Char(',');
    FormatSettings::setCurrent(comma);
    const struct {
        const char *name;
        std::optional<QString> company;
        int expected;
    } cases[] = {
        {"twelve", QStringLiteral("12"), 12},
        {"user's decimal separator", QStringLiteral("12,0"), 12},
        {"absent", std::nullopt, 0},
        {"empty", QString(), 0},
        {"unreadable", QStringLiteral("doze"), 0},
        {"point is not the separator here", QStringLiteral("12.0"), 0},
    };
    for (const auto &c : cases) {
        // The recorder is shared by all cases, so the steps of the previous open must be dropped
        // first.
        extension->trace.clear();
        setLogin(QString::fromLatin1(test::kUser), QString::fromLatin1(test::kPassword), c.company);
        library.DBXConnection.open();
        // Just the first four entries are compared; anything recorded after them is ignored.
        EXPECT_EQ(extension->trace.mid(0, 4), kFullSetup) << c.name;
        EXPECT_EQ(GetEmpresaAtual(library.DBXConnection), Variant::fromInt32(c.expected)) << c.name;
        // Closing makes the next open() run the whole setup again with the new parameters.
        library.DBXConnection.close();
    }
}

// The trace shows where each attempt stopped: a bad login after "connect", a bad role password
// after "role", and an unknown company after all four steps. Even in the last two, where the login
// itself succeeded, the connection must end up closed.
TEST_F(GlobalLibraryTest, SetupFailuresLeaveTheConnectionClosed)
{
    const struct {
        const char *name;
        const char *user, *password, *role, *company;
        const char *code;
        QStringList trace;
    } cases[] = {
        {"wrong role password", test::kUser, test::kPassword, "WRONGROLE123", "1", "ORA-01979",
         {QStringLiteral("connect"), QStringLiteral("role")}},
        {"wrong password", test::kUser, "nope", test::kRolePassword, "1", "ORA-01017", {QStringLiteral("connect")}},
        {"unknown user", "NOBODY", test::kPassword, test::kRolePassword, "1", "ORA-01017", {QStringLiteral("connect")}},
        {"unknown company", test::kUser, test::kPassword, test::kRolePassword, "999", "ORA-20001", kFullSetup},
    };
    for (const auto &c : cases) {
        extension->trace.clear();
        // Set anew for every case, because the wrong value from the first one would otherwise stay
        // in the environment for the rest.
        qputenv("R20_SENHA_ROLE", c.role);
        setLogin(QString::fromLatin1(c.user), QString::fromLatin1(c.password), QString::fromLatin1(c.company));
        try {
            library.DBXConnection.open();
            ADD_FAILURE() << c.name << ": connected";
        } catch (const DbError &e) {
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code)) << c.name << ": " << e.message().toStdString();
            // Neither password travels in the error.
            for (const char *secret : {c.password, c.role}) {
                // The message, the SQL text and what() are searched separately, since a password
                // could slip into one and not the others.
                EXPECT_FALSE(e.message().contains(QString::fromLatin1(secret))) << c.name;
                EXPECT_FALSE(e.sql().contains(QString::fromLatin1(secret))) << c.name;
                EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QString::fromLatin1(secret))) << c.name;
            }
        }
        EXPECT_FALSE(library.DBXConnection.isOpen()) << c.name;
        EXPECT_EQ(extension->trace, c.trace) << c.name;
    }
}

TEST_F(GlobalLibraryTest, SetEmpresaChangesTheSessionsCompany)
{
    // Without a company parameter the session starts at 0, so the later 12 can only come from
    // SetEmpresa.
    setLogin(QString::fromLatin1(test::kUser), QString::fromLatin1(test::kPassword), std::nullopt);
    library.DBXConnection.open();
    EXPECT_EQ(GetEmpresaAtual(library.DBXConnection), Variant::fromInt32(0));
    library.SetEmpresa(12);
    EXPECT_EQ(GetEmpresaAtual(library.DBXConnection), Variant::fromInt32(12));
    runSetEmpresa(library.DBXConnection, 1);
    EXPECT_EQ(GetEmpresaAtual(library.DBXConnection), Variant::fromInt32(1));
    // A refused company throws and leaves the previous one in force: the session stays on 1.
    EXPECT_THROW(library.SetEmpresa(5), DbError);
    EXPECT_EQ(GetEmpresaAtual(library.DBXConnection), Variant::fromInt32(1));
}

TEST_F(GlobalLibraryTest, SecondaryConnectionTakesItsParametersBeforeConnecting)
{
    setLogin(QString::fromLatin1(test::kUser), QString::fromLatin1(test::kPassword), QStringLiteral("12"));

    // On line: a copy of the main connection's list, then EnableBCD.
    library.SQLconectionThreadsBeforeConnect(library.SQLconectionThreads);
    // auto makes a copy here, so adding EnableBCD to the expected list does not alter the main
    // connection's parameters.
    auto expected = library.DBXConnection.params();
    expected.setValue(QStringLiteral("EnableBCD"), QStringLiteral("False"));
    EXPECT_EQ(library.SQLconectionThreads.params().items(), expected.items());

    // Off line: the fixed point-of-sale user; names matched without regard to case.
    library.ePDVOFFLine = true;
    qputenv("R20_SENHA_USUARIO_PDV", "k3063v9505h3634e");
    // Stored in lower case and looked up below as "RowsetSize"; the value must still be 20 after
    // the handler has run.
    library.SQLconectionThreads.params().setValue(QStringLiteral("rowsetsize"), QStringLiteral("20"));
    library.SQLconectionThreadsBeforeConnect(library.SQLconectionThreads);
    const auto &p = library.SQLconectionThreads.params();
    const struct {
        const char *name, *value;
    } cases[] = {
        {"DriverName", "Oracle (Core Lab)"}, {"ConnectionName", "Oracle (Core Lab)"},
        {"LibraryName", "dbexpoda.dll"},     {"GetDriverFunc", "getSQLDriverORA"},
        {"user_name", "VANDO$PDV"},          {"password", "k3063v9505h3634e"},
        {"EnableBCD", "False"},              {"RowsetSize", "20"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(p.value(QString::fromLatin1(c.name)), QString::fromLatin1(c.value)) << c.name;
    // Database and company still hold the values from setLogin: switching to the fixed user must
    // not lose them.
    EXPECT_EQ(p.value(QStringLiteral("DATABASE")), plant.path);
    EXPECT_EQ(p.value(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("12"));
    // The main connection's own list is untouched.
    EXPECT_EQ(library.DBXConnection.params().value(QStringLiteral("User_Name")), QString::fromLatin1(test::kUser));
    // The environment belongs to the whole process, so the variable is removed for later tests.
    // The checks above are EXPECTs, which let the test run on to this line after a mismatch.
    qunsetenv("R20_SENHA_USUARIO_PDV");
}

// Company 999 makes an on-line open fail, as the failure test shows. Here open() succeeds and the
// trace holds just "connect", so neither the role nor the company step was tried.
TEST_F(GlobalLibraryTest, OffLineModeSkipsTheSessionSetup)
{
    library.ePDVOFFLine = true;
    setLogin(QString::fromLatin1(test::kUser), QString::fromLatin1(test::kPassword), QStringLiteral("999"));
    library.DBXConnection.open();
    EXPECT_EQ(extension->trace, QStringList{QStringLiteral("connect")});
}
