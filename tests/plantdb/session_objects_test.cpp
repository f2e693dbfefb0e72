/*
 * Exercises a plant file, kept in SQLite, as if it were an Oracle server: who may log in, what the
 * role opens, which company a session works for and what one session can see of another. Tests
 * build a Plant filled by addCompanies, open sessions through connect() or a bare db::Connection,
 * and compare query rows or Oracle error codes. A normal connect sets the role first, then the
 * date format, then the company, and a failure on the way stops the rest. The installed extension,
 * the R20_SENHA_ROLE variable and the default clock offset belong to the whole process, so a test
 * that changes one affects the sessions opened after it.
 */
#include "core/error.h"
#include "plant.h"
#include "statements.h"
#include "plantdb/schema.h"
#include "session/db_routines.h"

#include <QDateTime>

using namespace r20;
using namespace r20::plantdb;
using namespace r20::test;

namespace {

void addCompanies(db::sqlite::Database &db)
{
    db.exec(QStringLiteral(R"(
        INSERT INTO "VANDO_FIS.EMPRESA" (CODIGO_EMPRESA, SIF, CIDADE, UF) VALUES (1, 2971, 'CASCAVEL', 'PR'), (2, 4507, 'RONDONOPOLIS', 'MT');
        INSERT INTO "VANDO_PCP.LINHA_PRODUCAO" (ID_LINHA_PRODUCAO, DESCRICAO, ATIVA, CODIGO_EMPRESA, TIPO_PROCESSO)
            VALUES (1, 'DESOSSA 1', 1, 1, 'D'), (2, 'DESOSSA ANTIGA', 0, 1, 'D'), (5, 'DESOSSA SERRA AZUL', 1, 2, 'D');
    )"));
}

// Records which package routines a session called, in order.
class RecordingExtension : public PlantExtension {
public:
    std::vector<db::sqlite::Routine> routines() const override
    {
        std::vector<db::sqlite::Routine> all = PlantExtension::routines();
        // The capture copies the original call before the assignment replaces it, so the wrapper
        // forwards to the real routine and not to itself. Copying the shared pointer lets the
        // wrappers and the test work on one list.
        for (auto &r : all)
            r.call = [log = log, name = r.qualifiedName, call = r.call](db::sqlite::Session &s, std::span<const Variant> a) {
                // The name is logged before the call is forwarded, so a routine that throws is
                // still on record.
                log->push_back(name);
                return call(s, a);
            };
        return all;
    }
    std::shared_ptr<QStringList> log = std::make_shared<QStringList>();
};

TEST(PlantSession, LoginIsRefusedLikeOracle)
{
    Plant plant({.salesUser = true, .freshSessionObjects = true, .fill = addCompanies});
    struct Case {
        const char *name;
        QString user, password;
    } cases[] = {
        {"wrong password", kUser, QStringLiteral("errada")},
        {"empty password", kUser, QString()},
        {"unknown user", QStringLiteral("NINGUEM"), kPassword},
        {"not an identifier", QStringLiteral("x' OR '1'='1"), kPassword},
    };
    // All four cases must give the same code and the same text, so the answer does not tell an
    // unknown user from a wrong password.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            connect(plant.path, c.user, c.password);
            ADD_FAILURE() << "connected";
        } catch (const DbError &e) {
            EXPECT_EQ(e.code(), QStringLiteral("ORA-01017"));
            EXPECT_EQ(e.message(), QStringLiteral("ORA-01017: nome de usuário ou senha inválidos; logon negado"));
            // Every string contains the empty string, so the empty-password case would fail here
            // by itself. It looks for a control character instead, which the message does not
            // hold.
            EXPECT_FALSE(e.message().contains(c.password.isEmpty() ? QStringLiteral("\x01") : c.password));
        }
    }
    // The user name is not case-sensitive, as an unquoted Oracle name.
    auto lib = connect(plant.path, QStringLiteral("inspetor"));
    // Logged in as "inspetor", the session must report the name in its stored form, kUser.
    EXPECT_EQ(rowsOf(run(lib->DBXConnection, QStringLiteral("select USER from dual"))), QStringList{kUser});
}

// A session opened without the module's setup (as `r20 sql --plain` opens
// one) is an Oracle session of the user alone: the plant's tables answer only
// after SET ROLE with the role's password, and dates read and print in
// Oracle's default format until VANDO.SET_NLS_PARAMETERS.
TEST(PlantSession, ABareSessionHasNeitherTheRoleNorTheModulesDateFormat)
{
    Plant plant({.salesUser = true, .freshSessionObjects = true, .fill = addCompanies});
    db::Connection c;
    c.params().setValue(QStringLiteral("Database"), plant.path);
    c.params().setValue(QStringLiteral("User_Name"), kUser);
    c.params().setValue(QStringLiteral("Password"), kPassword);
    c.open();

    // Turns a failed query into its error code and a good one into its rows joined by ";", so that
    // one table column can expect either.
    const auto outcome = [&](const QString &sql) {
        try {
            return rowsOf(run(c, sql)).join(QLatin1Char(';'));
        } catch (const DbError &e) {
            return e.code();
        }
    };
    const QString readLines = QStringLiteral("select descricao from vando_pcp.linha_producao where id_linha_producao = 1");
    // No format is given to to_date, so the result depends on the session's date format alone: an
    // error before SET_NLS_PARAMETERS, and 5 March, day first, after it.
    const QString toDate = QStringLiteral("select to_date('05/03/2024') from dual");
    const QString permitted = QStringLiteral("select count(*) from vando.empresas_permitidas");
    // The steps share one connection and build on each other, so their order matters. The two
    // refused SET ROLE statements must leave the rights as they were, and the role gained in the
    // fourth step must still hold in the fifth.
    const struct {
        const char *step;
        QString setup;         // run first; empty: nothing
        const char *setupCode; // its error, or "" when it succeeds
        QString lines, date, companies;
    } steps[] = {
        {"no role, no NLS", {}, "", QStringLiteral("ORA-01031"), QStringLiteral("ORA-01843"), QStringLiteral("ORA-01031")},
        {"wrong role password", QStringLiteral("SET ROLE VANDO_USER IDENTIFIED BY ERRADA1"), "ORA-01979",
         QStringLiteral("ORA-01031"), QStringLiteral("ORA-01843"), QStringLiteral("ORA-01031")},
        {"role not granted", QStringLiteral("SET ROLE DBA IDENTIFIED BY ") + kRolePassword, "ORA-01924",
         QStringLiteral("ORA-01031"), QStringLiteral("ORA-01843"), QStringLiteral("ORA-01031")},
        {"the role", QStringLiteral("SET ROLE VANDO_USER IDENTIFIED BY ") + kRolePassword, "",
         QStringLiteral("DESOSSA 1"), QStringLiteral("ORA-01843"), QStringLiteral("2")},
        {"then NLS", QStringLiteral("BEGIN VANDO.SET_NLS_PARAMETERS; END;"), "", QStringLiteral("DESOSSA 1"),
         QStringLiteral("2024-03-05 00:00:00"), QStringLiteral("2")},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        if (!s.setup.isEmpty()) {
            QString code;
            try {
                exec(c, s.setup);
            } catch (const DbError &e) {
                code = e.code();
            }
            // The code stays empty when nothing was thrown, which matches a setupCode of "".
            EXPECT_EQ(code, QString::fromLatin1(s.setupCode));
        }
        EXPECT_EQ(outcome(readLines), s.lines);
        EXPECT_EQ(outcome(toDate), s.date);
        EXPECT_EQ(outcome(permitted), s.companies);
    }
    // The session's own objects answer without the role, as in Oracle.
    EXPECT_EQ(outcome(QStringLiteral("select VANDO.PKG_VANDO.Get_Empresa EMPRESA from dual")), QStringLiteral("0"));
}

// A process that never installed the plant's session objects opens no plant,
// whatever the password.
TEST(PlantSession, WithoutThePlantsAuthenticationEveryLoginIsRefused)
{
    Plant plant({.salesUser = true, .freshSessionObjects = true, .fill = addCompanies});
    db::sqlite::installExtension(nullptr);
    // The right password is tried along with a wrong one: with no extension installed, both must
    // end in the same code.
    for (const QString &password : {QString::fromLatin1(kPassword), QStringLiteral("qualquer")}) {
        try {
            connect(plant.path, kUser, password);
            ADD_FAILURE() << "connected";
        } catch (const DbError &e) {
            EXPECT_EQ(e.code(), QStringLiteral("ORA-01017"));
        }
    }
}

TEST(PlantSession, WrongRolePasswordStopsTheSetupBeforeNlsAndCompany)
{
    Plant plant({.salesUser = true, .freshSessionObjects = true, .fill = addCompanies});
    auto recording = std::make_shared<RecordingExtension>();
    db::sqlite::installExtension(recording);

    // A good connect comes first to show that the recorder works and that the date format is set
    // before the company. Without it, the empty log expected below would prove little.
    connect(plant.path, kUser, kPassword, QStringLiteral("2"));
    EXPECT_EQ(*recording->log, (QStringList{QStringLiteral("VANDO.SET_NLS_PARAMETERS"), QStringLiteral("VANDO.PKG_VANDO.SET_EMPRESA")}));

    // Clears the list in place; the wrapped routines hold this same list, so a new one put in its
    // place would receive nothing.
    recording->log->clear();
    qputenv("R20_SENHA_ROLE", "OUTRASENHA1");
    try {
        connect(plant.path);
        ADD_FAILURE() << "connected with a wrong role password";
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("ORA-01979"));
        EXPECT_FALSE(e.message().contains(QStringLiteral("OUTRASENHA1")));
        // The SET ROLE statement carries the password as text, so the SQL attached to the error
        // has to be checked as well as the message.
        EXPECT_FALSE(e.sql().contains(QStringLiteral("OUTRASENHA1")));
    }
    // An empty log means that neither the date format nor the company was touched once the role
    // was refused.
    EXPECT_TRUE(recording->log->isEmpty()) << recording->log->join(QLatin1Char(',')).toStdString();
    // The variable outlives the test, so the right password goes back for the connects that
    // follow.
    qputenv("R20_SENHA_ROLE", kRolePassword);
}

TEST(PlantSession, CompanyIsZeroUntilSetAndUnknownCompaniesFail)
{
    Plant plant({.salesUser = true, .freshSessionObjects = true, .fill = addCompanies});
    // The empty company text leaves the company unset, hence the 0 read below.
    auto lib = connect(plant.path, kUser, kPassword, QString());
    db::Connection &c = lib->DBXConnection;
    const QString get = QStringLiteral("select VANDO.PKG_VANDO.Get_Empresa EMPRESA from dual");
    EXPECT_EQ(rowsOf(run(c, get)), QStringList{QStringLiteral("0")});
    session::runSetEmpresa(c, 2);
    EXPECT_EQ(rowsOf(run(c, get)), QStringList{QStringLiteral("2")});
    // One code with no company, one fraction and one negative. 1.5 must fail and not be cut or
    // rounded to company 1 or 2, both of which exist.
    for (double unknown : {99.0, 1.5, -1.0}) {
        SCOPED_TRACE(unknown);
        EXPECT_THROW(session::runSetEmpresa(c, unknown), DbError);
        EXPECT_EQ(rowsOf(run(c, get)), QStringList{QStringLiteral("2")}); // unchanged
    }
    // 0 is accepted although no company has that code: it puts the session back to having none.
    session::runSetEmpresa(c, 0);
    EXPECT_EQ(rowsOf(run(c, get)), QStringList{QStringLiteral("0")});
    // Each session has its own company.
    auto other = connect(plant.path, kUser, kPassword, QStringLiteral("1"));
    EXPECT_EQ(rowsOf(run(other->DBXConnection, get)), QStringList{QStringLiteral("1")});
    EXPECT_EQ(rowsOf(run(c, get)), QStringList{QStringLiteral("0")});
    // A company named by the connection text that does not exist stops the connect.
    EXPECT_THROW(connect(plant.path, kUser, kPassword, QStringLiteral("77")), DbError);
}

TEST(PlantSession, PermittedCompaniesFollowTheUser)
{
    Plant plant({.salesUser = true, .freshSessionObjects = true, .fill = addCompanies});
    const QString lines = corpus("linhas_producao.sql");
    auto all = connect(plant.path);
    EXPECT_EQ(rowsOf(run(all->DBXConnection, QStringLiteral("select codigo_empresa from vando.empresas_permitidas order by 1"))),
              (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_EQ(rowsOf(run(all->DBXConnection, lines)),
              (QStringList{QStringLiteral("0|<Todas>"), QStringLiteral("1|1 - DESOSSA 1"), QStringLiteral("5|5 - DESOSSA SERRA AZUL")}));
    auto sales = connect(plant.path, QStringLiteral("VENDAS"), QStringLiteral("vendas"), QStringLiteral("2"));
    EXPECT_EQ(rowsOf(run(sales->DBXConnection, lines)),
              (QStringList{QStringLiteral("0|<Todas>"), QStringLiteral("5|5 - DESOSSA SERRA AZUL")}));
}

TEST(PlantSession, ClausulaInIsPrivateToEachSession)
{
    Plant plant({.salesUser = true, .freshSessionObjects = true, .fill = addCompanies});
    auto a = connect(plant.path);
    auto b = connect(plant.path);
    // Both sessions write key 1 with different numbers, so a shared table would show up as a wrong
    // value or an extra row.
    session::InsereClausulaIn(a->DBXConnection, 1, Variant::fromInt32(100));
    session::InsereClausulaIn(b->DBXConnection, 1, Variant::fromInt32(200));
    session::InsereClausulaIn(b->DBXConnection, 3, Variant::fromString(QStringLiteral("MI")));
    const QString list = QStringLiteral("select chave, numero, caracter from vando.clausula_in order by chave");
    EXPECT_EQ(rowsOf(run(a->DBXConnection, list)), QStringList{QStringLiteral("1|100|")});
    // A number fills numero and a string fills caracter; the unused column prints as nothing, as
    // in "3||MI".
    EXPECT_EQ(rowsOf(run(b->DBXConnection, list)), (QStringList{QStringLiteral("1|200|"), QStringLiteral("3||MI")}));
    // Key 1 is cleared in the first session only, so the second must keep its own key 1 along with
    // key 3.
    session::LimpaClausulaIn(a->DBXConnection, 1);
    EXPECT_EQ(run(a->DBXConnection, list).rowCount(), 0);
    EXPECT_EQ(run(b->DBXConnection, list).rowCount(), 2);
}

TEST(PlantSession, PlantIsReadOnlyAndTablesLiveUnderTheirOwnSchema)
{
    Plant plant({.salesUser = true, .freshSessionObjects = true, .fill = addCompanies});
    auto lib = connect(plant.path);
    db::Connection &c = lib->DBXConnection;
    try {
        // The table exists under vando_pcp. Asking for it under vando_pec must fail, not fall back
        // to a match on the bare table name.
        run(c, QStringLiteral("select descricao from vando_pec.linha_producao"));
        ADD_FAILURE() << "a table under the wrong schema was found";
    } catch (const DbError &e) {
        EXPECT_EQ(e.code(), QStringLiteral("ORA-00942"));
    }
    EXPECT_THROW(exec(c, QStringLiteral("update vando_pcp.linha_producao set ativa = 1")), DbError);

    // Missing or unreadable files are errors and never become new empty plants.
    const QString missing = plant.dir.filePath(QStringLiteral("nao_existe.db"));
    EXPECT_THROW(connect(missing), DbError);
    EXPECT_FALSE(QFile::exists(missing));
    const QString junk = plant.dir.filePath(QStringLiteral("junk.db"));
    {
        // The inner block closes the file, and so writes out its text, before connect() reads it.
        QFile f(junk);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("this is not a plant database, just text of some length to look like a file");
    }
    EXPECT_THROW(connect(junk), DbError);
}

TEST(PlantSession, DatabaseClockCanBeMovedForTests)
{
    Plant plant({.salesUser = true, .freshSessionObjects = true, .fill = addCompanies});
    const QString clock = QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL");
    auto now = connect(plant.path);
    const QDateTime t0 = run(now->DBXConnection, clock).valueAt(0, 0).toDateTime();
    db::sqlite::setDefaultClockOffset(3 * 3600 + 60);
    auto ahead = connect(plant.path);
    // The offset is put back before the second session is queried. That session must still run
    // ahead, which shows that it took its offset when it was opened, and later sessions get the
    // normal clock.
    db::sqlite::setDefaultClockOffset(0);
    const QDateTime t1 = run(ahead->DBXConnection, clock).valueAt(0, 0).toDateTime();
    // The offset is 10,860 seconds, 3 hours and 1 minute; the 5 seconds of tolerance cover the
    // time that passes between the two queries.
    EXPECT_NEAR(double(t0.secsTo(t1)), 3 * 3600 + 60, 5);
    // SYSDATE counts whole seconds, as an Oracle DATE does.
    EXPECT_EQ(t1.time().msec(), 0);
}

} // namespace
