// Fetch cost of the ODBC backend: loads a table shaped like the report's
// output lots (whole numbers, a weight with decimals, a date with its time, a
// text, a 19-digit key) and reads it back whole into a data set, as every
// query of the module does. One line of figures per driver:
//
//   r20-bench-odbc [rows]
//
// Drivers: the SQLite ODBC driver on a scratch file, and psqlODBC when
// R20_PG_PORT and R20_PG_PASSWORD name a server (scripts/start-postgres.sh).

#include "core/error.h"
#include "db/connection.h"
#include "db/query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

using namespace r20;

namespace {

double peakRssMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

void run(const char *name, const QString &database, const QString &user, const QString &password, const char *keyType,
         int rows)
{
    db::Connection c;
    c.params().setValue(QStringLiteral("Database"), database);
    c.params().setValue(QStringLiteral("User_Name"), user);
    c.params().setValue(QStringLiteral("Password"), password);
    c.open();
    auto exec = [&](const QString &sql) {
        db::Query q(c);
        q.setSql(sql);
        q.execSql();
    };
    exec(QStringLiteral("DROP TABLE IF EXISTS bench_lote"));
    exec(QStringLiteral("CREATE TABLE bench_lote (id integer, ordem numeric(10,0), peso numeric(12,3), "
                        "data_producao timestamp, produto varchar(60), chave %1)")
             .arg(QLatin1String(keyType)));

    QElapsedTimer timer;
    timer.start();
    // One statement per thousand rows keeps the load itself short.
    for (int first = 0; first < rows; first += 1000) {
        QStringList values;
        for (int i = first; i < std::min(rows, first + 1000); ++i)
            values << QStringLiteral("(%1, %2, %3.125, '2024-03-15 23:59:%4', 'CORTE TRASEIRO %5 ÇÃO', %6)")
                          .arg(i)
                          .arg(i / 200)
                          .arg(i % 30000)
                          .arg(i % 60, 2, 10, QLatin1Char('0'))
                          .arg(i)
                          .arg(QStringLiteral("9%1").arg(i, 18, 10, QLatin1Char('0')));
        exec(QStringLiteral("INSERT INTO bench_lote VALUES ") + values.join(QLatin1Char(',')));
    }
    const double loadS = double(timer.nsecsElapsed()) / 1e9;

    double bestS = 1e9;
    int fetched = 0;
    for (int round = 0; round < 3; ++round) {
        db::Query q(c);
        q.setSql(QStringLiteral("SELECT id, ordem, peso, data_producao, produto, chave FROM bench_lote WHERE ordem >= :o"));
        q.paramByName(QStringLiteral("o")).asInteger(0);
        timer.restart();
        const db::DataSet data = q.open();
        bestS = std::min(bestS, double(timer.nsecsElapsed()) / 1e9);
        fetched = data.rowCount();
    }
    exec(QStringLiteral("DROP TABLE bench_lote"));
    std::printf("driver=%s rows=%d load_s=%.3f fetch_s=%.3f rows_per_s=%.0f us_per_row=%.2f peak_rss_mb=%.1f\n", name,
                fetched, loadS, bestS, double(fetched) / bestS, bestS * 1e6 / double(fetched), peakRssMb());
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    try {
        QTemporaryDir dir;
        run("sqlite3odbc", QStringLiteral("odbc:DRIVER=SQLite3;Database=%1").arg(dir.filePath(QStringLiteral("b.db"))),
            QStringLiteral("u"), QStringLiteral("p"), "varchar(19)", rows);
        const QString port = qEnvironmentVariable("R20_PG_PORT");
        const QString password = qEnvironmentVariable("R20_PG_PASSWORD");
        if (!port.isEmpty() && !password.isEmpty()) {
            const QString user = qEnvironmentVariable("R20_PG_USER", QStringLiteral("r20test"));
            run("psqlodbc",
                QStringLiteral("odbc:DRIVER={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=%2;CommLog=0;Debug=0")
                    .arg(port, user),
                user, password, "numeric(19,0)", rows);
        }
    } catch (const Error &e) {
        std::fprintf(stderr, "r20-bench-odbc: %s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
