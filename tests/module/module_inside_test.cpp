// The module's inside as the exports drive it: load state, DBSyncXE's reading
// of the connection text, SetEmpresa, LibExit.

#include "core/error.h"
#include "core/format_settings.h"
#include "lookup/single_lookup.h"
#include "lookup/multi_lookup.h"
#include "module/module_inside.h"
#include "module/module_state.h"
#include "session/global_library.h"
#include "session/db_routines.h"

#include "plant.h"
#include "test_printers.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace r20;
namespace inside = r20::module::inside;

namespace {

// Gives each test its own plant, while Global_Library and the module state are shared by the whole
// process. What one test leaves in them is seen by the next, so TearDown closes the connection.
class ModuleInsideTest : public ::testing::Test {
protected:
    // Set again before each test because the failure test overwrites it with a wrong role
    // password.
    void SetUp() override { qputenv("R20_SENHA_ROLE", test::kRolePassword); }
    void TearDown() override
    {
        // Global_Library is null after the LibExit test, hence the check. The close comes before
        // the plant member is destroyed, since the fixture's members go only after TearDown.
        if (session::Global_Library)
            session::Global_Library->DBXConnection.close();
    }

    // serverName is only the name before the =, and the plant's path is added as its value; the
    // other arguments are whole NAME=value lines. This lets a test vary the spelling of a name,
    // such as a blank before the =.
    QByteArray text(const char *serverName, const char *user, const char *password, const char *company = nullptr) const
    {
        QByteArray t = QByteArray(serverName) + "=" + plant.path.toLocal8Bit() + "\r\n" + user + "\r\n" + password + "\r\n";
        if (company)
            t += QByteArray(company) + "\r\n";
        return t;
    }

    test::Plant plant{{.rows = test::PlantRows::Companies}};
};

} // namespace

TEST_F(ModuleInsideTest, LoadLeavesTheDataModuleClosedAndTheShortDateFormat)
{
    // Nothing has been called on the module here, so the object must come from loading alone.
    ASSERT_NE(session::Global_Library, nullptr);
    EXPECT_FALSE(session::Global_Library->DBXConnection.isOpen());
    // The separator is read from the settings in use: with / the expected pattern is dd/MM/yyyy.
    EXPECT_EQ(FormatSettings::current().shortDatePattern(),
              QStringLiteral("dd") + FormatSettings::current().dateSeparator + QStringLiteral("MM")
                  + FormatSettings::current().dateSeparator + QStringLiteral("yyyy"));
}

TEST_F(ModuleInsideTest, DbSyncXEConnectsWithTheTextsValues)
{
    const struct {
        const char *name;
        QByteArray text;
        // 0 stands for no company given, whether the line is absent or its value is empty.
        int company;
    } cases[] = {
        {"upper case, company 12", text("SERVER NAME", "USER NAME=INSPETOR", "PASSWORD=Senha=Secreta=42", "DEFAULT COMPANY=12"), 12},
        {"lower-case names", text("server name", "user name=INSPETOR", "password=Senha=Secreta=42", "default company=1"), 1},
        {"no DEFAULT COMPANY", text("SERVER NAME", "USER NAME=INSPETOR", "PASSWORD=Senha=Secreta=42"), 0},
        {"empty DEFAULT COMPANY", text("SERVER NAME", "USER NAME=INSPETOR", "PASSWORD=Senha=Secreta=42", "DEFAULT COMPANY="), 0},
    };
    for (const auto &c : cases) {
        inside::dbSyncXE(c.text.constData());
        auto &connection = session::Global_Library->DBXConnection;
        EXPECT_TRUE(connection.isOpen()) << c.name;
        // The password itself contains =, so this fails if the line is split anywhere but at its
        // first =.
        EXPECT_EQ(connection.params().value(QStringLiteral("Password")), QString::fromLatin1(test::kPassword)) << c.name;
        // An empty DEFAULT COMPANY must not end up among the parameters; it counts as absent.
        EXPECT_EQ(connection.params().contains(QStringLiteral("DEFAULT COMPANY")), c.company != 0) << c.name;
        EXPECT_EQ(session::GetEmpresaAtual(), Variant::fromInt32(c.company)) << c.name;
        // Each row has to open its own session rather than meet the one before it.
        connection.close();
    }
    // Connecting needs no display: no application object was created.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}

// The same text again keeps the open session (its company stays); another
// text, even one naming the same plant, ends it and opens a new one.
TEST_F(ModuleInsideTest, ASecondDbSyncXEReopensOnlyForAnotherText)
{
    const QByteArray first = text("SERVER NAME", "USER NAME=INSPETOR", "PASSWORD=Senha=Secreta=42", "DEFAULT COMPANY=1");
    // Differs from first only in the case of one name, so the values are the same and only the
    // text itself is different.
    const QByteArray second = text("SERVER NAME", "USER NAME=INSPETOR", "PASSWORD=Senha=Secreta=42", "default company=1");
    const QByteArray broken = text("SERVER NAME", "USER NAME=INSPETOR", "PASSWORD=Wrong=Pass=1", "DEFAULT COMPANY=1");
    const struct {
        const char *name;
        QByteArray text;
        bool fails;
        int company; // after the call; -1: connection closed
    } steps[] = {
        {"first text", first, false, 1},
        {"same text: nothing changes", first, false, 12},
        {"another text: a new session on DEFAULT COMPANY", second, false, 1},
        {"a failing text: closed, as a first call would leave it", broken, true, -1},
        {"the first text again opens it", first, false, 1},
    };
    // The steps depend on their order, each starting from the session the one before left. Step
    // one opens on company 1 and then switches to 12; step two still reads 12 because the session
    // was kept; step three reads 1 because a new session took DEFAULT COMPANY again.
    for (const auto &s : steps) {
        bool failed = false;
        try {
            inside::dbSyncXE(s.text.constData());
        } catch (const DbError &e) {
            failed = true;
            EXPECT_EQ(e.code(), QStringLiteral("ORA-01017")) << s.name;
        }
        EXPECT_EQ(failed, s.fails) << s.name;
        EXPECT_EQ(session::Global_Library->DBXConnection.isOpen(), s.company >= 0) << s.name;
        // After the failing text there is no open session whose company could be read or changed.
        if (s.company < 0)
            continue;
        EXPECT_EQ(session::GetEmpresaAtual(), Variant::fromInt32(s.company)) << s.name;
        // 12 differs from the DEFAULT COMPANY=1 of the texts, which makes a kept session
        // distinguishable from a reopened one in the next step.
        inside::setEmpresa(12); // what a reopened session forgets
    }
}

TEST_F(ModuleInsideTest, SetEmpresaChangesTheSessionsCompany)
{
    inside::dbSyncXE(text("SERVER NAME", "USER NAME=INSPETOR", "PASSWORD=Senha=Secreta=42").constData());
    EXPECT_EQ(session::GetEmpresaAtual(), Variant::fromInt32(0));
    inside::setEmpresa(12);
    EXPECT_EQ(session::GetEmpresaAtual(), Variant::fromInt32(12));
    EXPECT_THROW(inside::setEmpresa(77), DbError); // no such company
    // The refused 77 leaves the earlier company in force.
    EXPECT_EQ(session::GetEmpresaAtual(), Variant::fromInt32(12));
}

TEST_F(ModuleInsideTest, FailuresLeaveTheConnectionClosedAndCarryNoPassword)
{
    const struct {
        const char *name;
        QByteArray text;
        // Role password placed in the environment for this row; only one row uses a wrong one.
        const char *role;
        const char *code;
    } cases[] = {
        {"blank before = leaves Database empty", text("SERVER NAME ", "USER NAME=INSPETOR", "PASSWORD=Senha=Secreta=42"),
         test::kRolePassword, "ORA-12162"},
        {"wrong password", text("SERVER NAME", "USER NAME=INSPETOR", "PASSWORD=Wrong=Pass=1"), test::kRolePassword, "ORA-01017"},
        {"wrong user", text("SERVER NAME", "USER NAME=NOBODY", "PASSWORD=Senha=Secreta=42"), test::kRolePassword, "ORA-01017"},
        {"wrong role password", text("SERVER NAME", "USER NAME=INSPETOR", "PASSWORD=Senha=Secreta=42"), "BADROLE9911", "ORA-01979"},
        {"unknown company", text("SERVER NAME", "USER NAME=INSPETOR", "PASSWORD=Senha=Secreta=42", "DEFAULT COMPANY=5"),
         test::kRolePassword, "ORA-20001"},
    };
    for (const auto &c : cases) {
        qputenv("R20_SENHA_ROLE", c.role);
        try {
            inside::dbSyncXE(c.text.constData());
            // Reached only when no exception was thrown, so a row that connects cannot pass
            // unnoticed.
            ADD_FAILURE() << c.name << ": connected";
        } catch (const DbError &e) {
            EXPECT_EQ(e.code(), QString::fromLatin1(c.code)) << c.name << ": " << e.message().toStdString();
            // Gathers the message, the SQL and what(), so that a password in any one of them is
            // caught.
            const QString all = e.message() + e.sql() + QString::fromUtf8(e.what());
            // Every row is searched for all four passwords, not just the ones it used.
            for (const char *secret : {"Senha=Secreta=42", "Wrong=Pass=1", "BADROLE9911", test::kRolePassword})
                EXPECT_FALSE(all.contains(QString::fromLatin1(secret))) << c.name << ": " << all.toStdString();
        }
        // Holds for each row, including the unknown company, whose login values are the same as in
        // the rows that connect.
        EXPECT_FALSE(session::Global_Library->DBXConnection.isOpen()) << c.name;
    }
}

// Runs last: it releases the module's load-time objects.
TEST_F(ModuleInsideTest, LibExitReleasesOnceAndASecondCallFindsNothing)
{
    // Opens a session first, so that LibExit has a live connection to release as well as the
    // windows.
    inside::dbSyncXE(text("SERVER NAME", "USER NAME=INSPETOR", "PASSWORD=Senha=Secreta=42").constData());
    // A window's needs: the module's application object, then the lookup
    // dialogs, hidden, on the data module's connection.
    module::ModuleState &state = module::state();
    // Loading and connecting do not create the lookup dialogs; ensureWidgets does.
    EXPECT_EQ(state.F_PesquisaGlobal7(), nullptr);
    // From here an application object exists, which the connecting test above expects not to, one
    // more reason for this test to come last.
    state.ensureWidgets();
    ASSERT_NE(qobject_cast<QApplication *>(QCoreApplication::instance()), nullptr);
    ASSERT_NE(state.F_PesquisaGlobal7(), nullptr);
    ASSERT_NE(state.F_PesquisaGlobal7Report(), nullptr);
    EXPECT_FALSE(state.F_PesquisaGlobal7()->isVisible());
    EXPECT_FALSE(state.F_PesquisaGlobal7Report()->isVisible());

    inside::libExit();
    EXPECT_EQ(session::Global_Library, nullptr);
    // The state object outlives the release, so the reference stays usable and its dialogs read as
    // null.
    EXPECT_EQ(state.F_PesquisaGlobal7(), nullptr);
    EXPECT_EQ(state.F_PesquisaGlobal7Report(), nullptr);
    EXPECT_TRUE(state.released());
    EXPECT_NO_THROW(inside::libExit());
    EXPECT_EQ(session::Global_Library, nullptr);
    // The module's application object went with LibExit; nothing creates one again.
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
    // Release is final: a released state throws instead of building the widgets anew, and opening
    // a report fails the same way.
    EXPECT_THROW(state.ensureWidgets(), Error);
    EXPECT_THROW(inside::openReport(true), Error);
    EXPECT_EQ(QCoreApplication::instance(), nullptr);
}
