// One database state per run: while a writer commits in a loop beside them,
// every run of the report (its main result and each order's entries, as the
// table exports read them) shows the figures of one committed state.

#include "core/error.h"
#include "db/sqlite/sqlite_database.h"
#include "report/r20_report.h"
#include "report/table_export.h"

#include "plant.h"
#include "report_fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>

using namespace r20;
using namespace r20::report;

namespace {

struct Figures {
    double weight = 0; // the main rows' weight
    double lots = 0;   // the main rows' boxes (output lots)
    double entries = 0; // the entries' weight
    double weighings = 0; // the entries' pieces (weighings)
};

Figures figuresOf(const ReportTable &table)
{
    auto column = [](const TableSheet &sheet, const QString &title) {
        for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
            if (sheet.columns[c].title == title)
                return c;
        }
        ADD_FAILURE() << "no column " << title.toStdString();
        return std::size_t(0);
    };
    Figures f;
    const std::size_t peso = column(table.main, QStringLiteral("Peso")), volume = column(table.main, QStringLiteral("Volume (cx)"));
    for (const TableRow &r : table.main.rows) {
        if (r.kind == TableRowKind::Detail) {
            f.weight += r.cells[peso].toDouble();
            f.lots += r.cells[volume].toDouble();
        }
    }
    const std::size_t entryPeso = column(table.entries, QStringLiteral("Peso")), pieces = column(table.entries, QStringLiteral("Peças"));
    for (const TableRow &r : table.entries.rows) {
        f.entries += r.cells[entryPeso].toDouble();
        f.weighings += r.cells[pieces].toDouble();
    }
    return f;
}

using RunState = test::ReportTest;

TEST_F(RunState, EveryRunShowsOneCommittedStateWhileAWriterCommits)
{
    const FilterChoices choices = defaultChoices(test::kProducao);

    auto runOnce = [&] {
        const RunScope run(*report);
        report->prepare(choices);
        return figuresOf(buildReportTable(*report));
    };
    const Figures before = runOnce();
    ASSERT_GT(before.lots, 0);
    ASSERT_GT(before.weighings, 0);

    // Each commit adds 1 kg to every output lot and to every weighed piece:
    // state k shows the weights of the first run plus k per lot and per piece.
    db::sqlite::Database writer(plant.path, db::sqlite::Database::Mode::ReadWrite);
    writer.setBusyTimeout(20);
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0}, refused{0};
    std::thread loop([&] {
        while (!stop) {
            try {
                writer.exec(QStringLiteral("BEGIN IMMEDIATE;"
                                           "UPDATE \"VANDO_PCP.LOTE_ENTRADA\" SET PESO = PESO + 1;"
                                           "UPDATE \"VANDO_PEC.PESAGEM_DESOSSA\" SET PESO = PESO + 1;"
                                           "COMMIT"));
                ++commits;
            } catch (const DbError &e) {
                // Waited for a run, then gave up in the plant's own words.
                if (!e.message().contains(QStringLiteral("está sendo gravada por outro programa")))
                    ADD_FAILURE() << e.message().toStdString();
                ++refused;
                try {
                    writer.exec(QStringLiteral("ROLLBACK"));
                } catch (const DbError &) {
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });

    constexpr int kRuns = 30;
    int states = 0, last = -1;
    for (int run = 0; run < kRuns && !HasFatalFailure(); ++run) {
        // Each run after another commit, so that the runs see many states.
        for (const int seen = commits; commits == seen;)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const Figures f = runOnce();
        const double byLots = (f.weight - before.weight) / before.lots;
        const double byPieces = (f.entries - before.entries) / before.weighings;
        SCOPED_TRACE(testing::Message() << "run " << run << ": " << byLots << " commits in the main rows, " << byPieces
                                        << " in the entries");
        EXPECT_NEAR(byLots, std::round(byLots), 1e-6);
        EXPECT_NEAR(byPieces, byLots, 1e-6) << "the entries come from another state than the main rows";
        EXPECT_GE(byLots, 0);
        EXPECT_LE(byLots, commits + 0.5);
        if (int(std::lround(byLots)) != last) {
            ++states;
            last = int(std::lround(byLots));
        }
    }
    stop = true;
    loop.join();
    EXPECT_GE(states, kRuns / 2) << "the writer hardly committed between the runs";
    std::cout << "[          ] " << commits << " commits, " << refused << " refused while a run read, " << states
              << " states seen by " << kRuns << " runs\n";
}

} // namespace
