// Usage: report_bench [--plant PATH --user NAME] [--scale N]
// Without --plant it generates a demo plant of the given scale (default 10) in
// a temporary folder. Runs the R20 report over every production day of the
// plant, as `r20 pdf` does, and prints key=value lines: the time to the first
// page and to the whole PDF, the shares of queries, layout and writing, and
// the peak memory of the report's runs (the plant generation's apart).
#include "core/error.h"
#include "db/backend.h"
#include "db/query.h"
#include "engine/document.h"
#include "engine/render.h"
#include "plantdb/plantdb.h"
#include "report/output_formats.h"
#include "report/r20_report.h"
#include "report/report_output.h"
#include "session/global_library.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>

#include <malloc.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>

using namespace r20;

namespace {

void out(const char *key, const QString &value) { std::printf("%s=%s\n", key, value.toUtf8().constData()); }
void out(const char *key, double value) { out(key, QString::number(value, 'f', 3)); }
void out(const char *key, long long value) { out(key, QString::number(value)); }

// The process's peak resident memory since it started, or since the last
// resetPeakRss(): the kernel's high-water mark (VmHWM).
double peakRssMb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Starts the peak over from the memory held now, so that the report's peak
// is not the generated plant's (built whole in memory before it is written).
bool resetPeakRss()
{
    malloc_trim(0);
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

int run(int argc, char **argv)
{
    QString plant;
    QString user = QStringLiteral("BENCH");
    int scale = 10;
    for (int i = 1; i + 1 < argc; i += 2) {
        const QString opt = QString::fromLocal8Bit(argv[i]);
        const QString val = QString::fromLocal8Bit(argv[i + 1]);
        if (opt == QLatin1String("--plant"))
            plant = val;
        else if (opt == QLatin1String("--user"))
            user = val;
        else if (opt == QLatin1String("--scale"))
            scale = val.toInt();
    }
    const QByteArray password = qEnvironmentVariableIsSet("R20_PASSWORD") ? qgetenv("R20_PASSWORD") : QByteArray("bench-password");
    if (!qEnvironmentVariableIsSet("R20_SENHA_ROLE"))
        qputenv("R20_SENHA_ROLE", "BENCHROLE1");

    QTemporaryDir dir;
    if (plant.isEmpty()) {
        plant = dir.path() + QStringLiteral("/plant.db");
        plantdb::PlantAccess access;
        access.user = user;
        access.password = QString::fromLatin1(password);
        access.rolePassword = QString::fromLocal8Bit(qgetenv("R20_SENHA_ROLE"));
        access.cost = plantdb::HashCost::Minimal;
        plantdb::DemoOptions options;
        options.scale = scale;
        QElapsedTimer t;
        t.start();
        plantdb::createDemoPlantFile(plant, access, options);
        out("plant_generation_s", double(t.elapsed()) / 1000);
        out("plant_generation_peak_rss_mb", peakRssMb());
        out("scale", (long long)scale);
        // The peak printed at the end is the report's alone when this works.
        out("peak_rss_from_report_start", (long long)(resetPeakRss() ? 1 : 0));
    }

    plantdb::install();
    session::TGlobal_Library library;
    session::Global_Library = &library;
    db::Connection &connection = library.DBXConnection;
    connection.params().setValue(QStringLiteral("Database"), plant);
    connection.params().setValue(QStringLiteral("User_Name"), user);
    connection.params().setValue(QStringLiteral("Password"), QString::fromLatin1(password));
    connection.params().setValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
    connection.open();

    // Every production day of the plant.
    db::Query range(connection);
    range.setSql(QStringLiteral("SELECT MIN(DATA_PRODUCAO), MAX(DATA_PRODUCAO) FROM VANDO_PCP.LOTE_ENTRADA"));
    const db::DataSet days = range.open();
    report::FilterChoices choices;
    choices.dataInicio = days.valueAt(0, 0).toDateTime().date();
    choices.dataFim = days.valueAt(0, 1).toDateTime().date();
    choices.dataAbateInicio = choices.dataAbateFim = choices.dataInicio.addDays(-1);
    out("from", choices.dataInicio.toString(Qt::ISODate));
    out("to", choices.dataFim.toString(Qt::ISODate));

    report::R20Report report(connection);
    const QString pdf = dir.path() + QStringLiteral("/r20.pdf");

    // 1. As `r20 pdf` runs: pages written as they are laid out.
    const report::RunFigures figures = report::writeReport(report, choices, pdf, report::outputFormat(u"pdf"));
    // What `r20 pdf` held at most; the diagnostic run below is measured apart.
    const double runPeakRssMb = peakRssMb();
    const bool phasedPeakApart = resetPeakRss();
    out("orders", (long long)[&] {
        QSet<double> ops;
        for (int r = 0; r < report.cds_Relatorio.rowCount(); ++r)
            ops.insert(report.cds_Relatorio.valueAt(r, report.cds_Relatorio.fieldIndex(QStringLiteral("OP"))).toDouble());
        return ops.size();
    }());
    out("rows", (long long)report.cds_Relatorio.rowCount());
    out("pages", (long long)figures.pages);
    out("first_page_s", figures.firstPageSeconds);
    out("total_s", figures.totalSeconds);
    out("pdf_kb", (long long)(QFileInfo(pdf).size() / 1024));

    // 2. The same run again without writing, to see where the time goes; the
    // writing is what run 1 took beyond it. Pages are dropped as they come,
    // as run 1 drops them once written.
    QElapsedTimer t;
    t.start();
    report.prepare(choices);
    const double prepareSeconds = double(t.nsecsElapsed()) / 1e9;
    const double runQueries = report.queryTimeSeconds();
    engine::ReportDocument document(&report.ppRelatorio());
    document.setRetainPages(false);
    t.restart();
    document.start();
    for (int i = 0; document.ensurePage(i); ++i)
        document.releasePage(i);
    const double layoutAndEntries = double(t.nsecsElapsed()) / 1e9;
    const double entriesQueries = report.queryTimeSeconds() - runQueries;
    const double writing = std::max(0.0, figures.totalSeconds - prepareSeconds - layoutAndEntries);
    const double queries = report.queryTimeSeconds();
    const double selectionLists = prepareSeconds - runQueries; // scratch-list inserts and the rest of the run
    const double layout = layoutAndEntries - entriesQueries;
    const double total = prepareSeconds + layoutAndEntries + writing;
    const db::StatementCacheFigures statements = connection.backend().statementCache();
    out("phased_total_s", total);
    out("queries_s", queries);
    out("queries_main_s", runQueries);
    out("queries_entries_s", entriesQueries);
    out("scratch_lists_s", selectionLists);
    out("layout_s", layout);
    out("writing_s", writing);
    out("share_queries", queries / total);
    out("share_scratch_lists", selectionLists / total);
    out("share_layout", layout / total);
    out("share_writing", writing / total);
    out("statements_prepared", statements.prepared);
    out("statements_reused", statements.reused);
    out("main_result_kb", (long long)(report.cds_Relatorio.storedBytes() / 1024));
    out("ms_per_page", figures.pages ? figures.totalSeconds * 1000 / figures.pages : 0.0);
    out("pages_per_s", double(figures.pages) / figures.totalSeconds);
    if (phasedPeakApart)
        out("phased_peak_rss_mb", peakRssMb());
    out("peak_rss_mb", runPeakRssMb);
    session::Global_Library = nullptr;
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    try {
        return run(argc, argv);
    } catch (const Error &e) {
        std::fprintf(stderr, "report_bench: %s\n", e.message().toUtf8().constData());
        return 1;
    }
}
