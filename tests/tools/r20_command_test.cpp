// The r20 command line as a user runs it: exit codes, help, and the three
// subcommands on a plant in a temporary folder.

#include "pg_server.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Starts the r20 program as a child process for each check and compares its exit code and its two
// output streams with what a user should see. One helper prepares the environment, feeds the
// script through standard input and returns the collected result. The tests share only that helper
// and the default passwords, and the ones that need files work in a temporary folder of their own.
// Within a test the order matters: a database built by an early run is what the later runs log in
// to, load and query.
struct Result {
    int code;
    QString out, err;
};

// init-db receives this through R20_SENHA_ROLE, so later sql runs on the same plant must present
// the same value.
const QString kRole = QStringLiteral("CLIROLE2024");
// The semicolon separates attributes in an ODBC connection string. The SQLite ODBC runs below keep
// this default, so they carry a password that would split such a string if it were put there
// unquoted.
const QString kPassword = QStringLiteral("senha;secreta");

// Entries in env are applied after the defaults and so replace them. A null QString removes the
// variable from the child's environment, while an empty but non-null one sets it to an empty
// value.
Result r20(const QStringList &args, const QString &stdinText = {}, std::initializer_list<std::pair<const char *, QString>> env = {})
{
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("R20_SENHA_ROLE"), kRole);
    e.insert(QStringLiteral("R20_PASSWORD"), kPassword);
    // Keeps settings in the developer's own configuration folder from changing the results.
    e.insert(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/nonexistent-r20-config"));
    for (const auto &[name, value] : env) {
        if (value.isNull())
            e.remove(QLatin1String(name));
        else
            e.insert(QLatin1String(name), value);
    }
    p.setProcessEnvironment(e);
    p.start(QStringLiteral(R20_BINARY), args);
    // QProcess buffers this text and delivers it while waitForFinished runs, so there is no need
    // to wait for the start first.
    p.write(stdinText.toUtf8());
    // The channel closes once the buffered text has gone out. Without this a child that reads its
    // script to the end of input would wait until the timeout.
    p.closeWriteChannel();
    // The limit is in milliseconds, three minutes. ADD_FAILURE records the problem and goes on,
    // because the fatal gtest macros cannot be used in a function that returns a value.
    if (!p.waitForFinished(180000))
        ADD_FAILURE() << "r20 did not finish";
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

TEST(R20Command, HelpAndUsageErrors)
{
    // Help must exit with 0 and a usage error with 2. The expected text is a fragment, usually the
    // option or argument that the message has to mention.
    struct Case {
        const char *name;
        QStringList args;
        int code;
        const char *inOutput;
    } cases[] = {
        {"top help", {QStringLiteral("--help")}, 0, "demo-db"},
        {"no command", {}, 2, "Uso: r20 COMANDO"},
        {"unknown command", {QStringLiteral("pdf-x")}, 2, "comando desconhecido"},
        {"init-db help", {QStringLiteral("init-db"), QStringLiteral("--help")}, 0, "--user"},
        {"demo-db help", {QStringLiteral("demo-db"), QStringLiteral("--help")}, 0, "--scale"},
        {"sql help", {QStringLiteral("sql"), QStringLiteral("--help")}, 0, "--server"},
        {"unknown option", {QStringLiteral("sql"), QStringLiteral("--bogus")}, 2, "bogus"},
        {"init-db without user", {QStringLiteral("init-db"), QStringLiteral("/tmp/x.db")}, 2, "--user"},
        {"init-db without path", {QStringLiteral("init-db"), QStringLiteral("--user"), QStringLiteral("A")}, 2, "PATH"},
        {"bad scale", {QStringLiteral("demo-db"), QStringLiteral("/tmp/x.db"), QStringLiteral("--user"), QStringLiteral("A"),
                       QStringLiteral("--scale"), QStringLiteral("0")}, 2, "--scale"},
        {"sql without server", {QStringLiteral("sql"), QStringLiteral("--user"), QStringLiteral("A")}, 2, "--server"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const Result r = r20(c.args);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        // The streams are joined because the table does not say which of them carries the text.
        EXPECT_TRUE((r.out + r.err).contains(QString::fromUtf8(c.inOutput))) << (r.out + r.err).toStdString();
    }
}

TEST(R20Command, InitDbThenLoadAndQueryWithSql)
{
    QTemporaryDir dir;
    const QString plant = dir.filePath(QStringLiteral("plant.db"));
    const QStringList init{QStringLiteral("init-db"), plant, QStringLiteral("--user"), QStringLiteral("carga"),
                           QStringLiteral("--weak-hash-for-tests")};

    // The role password must be a valid SenhaRole; nothing is created otherwise.
    Result r = r20(init, {}, {{"R20_SENHA_ROLE", QStringLiteral("com espaco")}});
    EXPECT_EQ(r.code, 2);
    EXPECT_FALSE(r.err.contains(QLatin1String("com espaco")));
    // The next run uses the same path and must succeed, so a file left by this refusal would also
    // break it.
    EXPECT_FALSE(QFile::exists(plant));

    r = r20(init);
    // Fatal on failure, since everything after this needs the plant.
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r20(init).code, 1); // never overwritten

    // The user was created as "carga" and logs in as "CARGA", so the login depends on names
    // matching across case.
    const QStringList sql{QStringLiteral("sql"), QStringLiteral("--server"), QStringLiteral("sqlite:") + plant,
                          QStringLiteral("--user"), QStringLiteral("CARGA")};
    // The C++ escape puts a real tab character in the description. The last query of the long
    // script below expects it back as a backslash and a t, because a real tab separates columns in
    // the output.
    const QString load = QStringLiteral(
        "insert into vando_fis.empresa (codigo_empresa, sif, cidade, uf) values (1, 2971, 'CASCAVEL', 'PR');\n"
        "insert into vando_fis.pais (id_pais, descricao) values (230, 'tab\there');\n");
    // Read-only unless --write: the first statement fails and nothing is written.
    r = r20(sql, load);
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("instrução 1"))) << r.err.toStdString();
    // Same script as the refused run. The queries below expect exactly one company and one
    // country, so rows kept from the first attempt would show up.
    r = r20(sql + QStringList{QStringLiteral("--write")}, load);
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty());

    // The option sets the session's company to 1, which the first query reads back as ATUAL. The
    // block then sets it to 0 and the last query reads 0, so the statements must share one
    // session. The block holds semicolons of its own and ends at the line with the single slash.
    r = r20(sql + QStringList{QStringLiteral("--company"), QStringLiteral("1")},
            QStringLiteral("select codigo_empresa, sif / 2 metade, cidade, logotipo, VANDO.PKG_VANDO.GET_EMPRESA atual\n"
                           "  from vando_fis.empresa;\n"
                           "select descricao from vando_fis.pais where id_pais = 0;\n"
                           "BEGIN VANDO.PKG_VANDO.SET_EMPRESA(0); END;\n/\n"
                           "select VANDO.PKG_VANDO.GET_EMPRESA e, to_date('15/03/2024','dd/mm/yyyy') d, descricao from vando_fis.pais;\n"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Each query prints a header, its rows and a blank line; the block prints nothing. A query
    // with no rows still prints its header. The empty LOGOTIPO leaves two tabs together, and 2971
    // / 2 must give 1485.5, not the integer 1485.
    EXPECT_EQ(r.out, QStringLiteral("CODIGO_EMPRESA\tMETADE\tCIDADE\tLOGOTIPO\tATUAL\n1\t1485.5\tCASCAVEL\t\t1\n\n"
                                    "DESCRICAO\n\n"
                                    "E\tD\tDESCRICAO\n0\t2024-03-15 00:00:00\ttab\\there\n\n"));

    // Failures name the statement; later statements do not run.
    r = r20(sql, QStringLiteral("select 1 from dual;\nselect * from vando_pec.empresa;\nselect 2 from dual;\n"));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("instrução 2 (linha 2)"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("ORA-00942"))) << r.err.toStdString();
    // The third query would print its value 2 on a line of its own, so this text would appear if
    // it had run.
    EXPECT_FALSE(r.out.contains(QLatin1String("\n2\n")));

    // A wrong password or role password is a database error and is never echoed.
    r = r20(sql, QStringLiteral("select 1 from dual;"), {{"R20_PASSWORD", QStringLiteral("errada-xyz")}});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("ORA-01017"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QLatin1String("errada-xyz")));
    // The user's password is still the right one here, so the login passes and the error comes
    // from the role.
    r = r20(sql, QStringLiteral("select 1 from dual;"), {{"R20_SENHA_ROLE", QStringLiteral("OUTRA123")}});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("ORA-01979"))) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QLatin1String("OUTRA123")));
    // An unknown company stops the session setup.
    EXPECT_EQ(r20(sql + QStringList{QStringLiteral("--company"), QStringLiteral("9")}, QStringLiteral("select 1 from dual;")).code, 1);
    // A missing plant is an error and is not created.
    const QString missing = dir.filePath(QStringLiteral("none.db"));
    // The server is given as a bare path here, without the "sqlite:" prefix used above.
    r = r20({QStringLiteral("sql"), QStringLiteral("--server"), missing, QStringLiteral("--user"), QStringLiteral("CARGA")},
            QStringLiteral("select 1 from dual;"));
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(QFile::exists(missing));
}

TEST(R20Command, DemoDb)
{
    QTemporaryDir dir;
    const QString plant = dir.filePath(QStringLiteral("demo.db"));
    Result r = r20({QStringLiteral("demo-db"), plant, QStringLiteral("--user"), QStringLiteral("inspetor"), QStringLiteral("--seed"),
                    QStringLiteral("3"), QStringLiteral("--last-day"), QStringLiteral("2024-03-15"), QStringLiteral("--weak-hash-for-tests")});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("VANDO_PEC.PESAGEM_DESOSSA\t"))) << r.out.toStdString();
    r = r20({QStringLiteral("sql"), QStringLiteral("--server"), plant, QStringLiteral("--user"), QStringLiteral("INSPETOR"),
             QStringLiteral("--company"), QStringLiteral("1")},
            QStringLiteral("select max(data_programacao) ultimo, count(*) n from vando_pcp.tabela_pcp where origem = 'P';"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Only the start is compared: the latest date must be the requested last day, while the row
    // count is left open.
    EXPECT_TRUE(r.out.startsWith(QLatin1String("ULTIMO\tN\n2024-03-15 00:00:00\t"))) << r.out.toStdString();
}

// The same commands through ODBC: statements go as written. The SQLite ODBC
// driver needs no server; the PostgreSQL part needs scripts/start-postgres.sh.
TEST(R20Command, SqlAndPdfThroughOdbc)
{
    QTemporaryDir dir;
    const QString sqlite = QStringLiteral("odbc:DRIVER=SQLite3;Database=%1").arg(dir.filePath(QStringLiteral("x.db")));
    const QStringList plainSqlite = {QStringLiteral("sql"), QStringLiteral("--plain"), QStringLiteral("--server"), sqlite,
                                     QStringLiteral("--user"), QStringLiteral("u")};
    // The comment marker and the colon names sit inside string literals and must come back
    // unchanged. Column names keep their lower case here, unlike the upper-case headers from a
    // plant file.
    Result r = r20(plainSqlite, QStringLiteral("create table t (a integer, b varchar(20));\n"
                                               "insert into t values (1, 'São Paulo -- :x');\n"
                                               "select a, b, ':y' c from t;\n"));
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("a\tb\tc\n1\tSão Paulo -- :x\t:y\n\n"));
    r = r20(plainSqlite, QStringLiteral("select * from missing_table;\n"));
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("no such table: missing_table"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("SQLSTATE"))) << r.err.toStdString();
    // Loading is for plant files only.
    EXPECT_EQ(r20(plainSqlite + QStringList{QStringLiteral("--write")}, QStringLiteral("select 1;")).code, 2);
    // An Oracle service name with no driver configured says what to set.
    r = r20({QStringLiteral("sql"), QStringLiteral("--server"), QStringLiteral("PLANTA"), QStringLiteral("--user"), QStringLiteral("u")},
            QStringLiteral("select 1 from dual;"), {{"R20_ODBC_DRIVER", QString()}});
    // The null value removed the variable, so a driver set in the caller's shell cannot change
    // this result.
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("R20_ODBC_DRIVER"))) << r.err.toStdString();

    // Placed after the SQLite checks, which do not use the server.
    R20_NEED_PG_SERVER(server);
    const QString &user = server.user;
    const QString &password = server.password;
    const QString pg = server.serverName();
    const QStringList plainPg = {QStringLiteral("sql"), QStringLiteral("--plain"), QStringLiteral("--server"), pg,
                                 QStringLiteral("--user"), user};
    // A semicolon ends an attribute in an ODBC connection string and a closing brace ends a quoted
    // value. Inserted as it stands, this would read as the password "Errada" followed by a second
    // PWD attribute.
    const QString wrong = QStringLiteral("Errada;PWD=42}");
    // Gathers both streams of each PostgreSQL run for the search for secrets at the end.
    QString everything;
    // A successful connection and statement.
    r = r20(plainPg, QStringLiteral("select 'Açaí' as fruta, current_user = '%1' as eu;\n").arg(user), {{"R20_PASSWORD", password}});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The accented text checks the encoding in both directions, and the 1 is the true result of
    // comparing current_user with the login name.
    EXPECT_EQ(r.out, QStringLiteral("fruta\teu\nAçaí\t1\n\n"));
    everything += r.out + r.err;
    // A wrong password.
    r = r20(plainPg, QStringLiteral("select 1;\n"), {{"R20_PASSWORD", wrong}});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains(QLatin1String("password authentication failed"))) << r.err.toStdString();
    everything += r.out + r.err;
    // With the session setup and the report: the server is reached, and the
    // Oracle role statement is its first error.
    for (const QString &command : {QStringLiteral("sql"), QStringLiteral("pdf")}) {
        QStringList args = {command, QStringLiteral("--server"), pg, QStringLiteral("--user"), user};
        if (command == QLatin1String("pdf"))
            args << QStringLiteral("--out") << dir.filePath(QStringLiteral("r.pdf"));
        r = r20(args, QStringLiteral("select 1;\n"), {{"R20_PASSWORD", password}});
        EXPECT_EQ(r.code, 1) << command.toStdString();
        // 42601 is PostgreSQL's SQLSTATE for a syntax error. The password is correct in these
        // runs, so the failure comes after the login.
        EXPECT_TRUE(r.err.contains(QLatin1String("42601"))) << r.err.toStdString();
        everything += r.out + r.err;
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("r.pdf"))));
    // The role password belongs in this list because the helper passes it to each run by default,
    // even where the test never names it.
    for (const QString &secret : {password, wrong, kRole})
        EXPECT_FALSE(everything.contains(secret)) << secret.toStdString() << " in:\n" << everything.toStdString();
}

} // namespace
