/*
 * Builds a session and a report over the fixture's plant before each test and takes them down in
 * reverse order.
 */
#include "report_fixture.h"

#include "app.h"

namespace r20::test {

void ReportTest::SetUp()
{
    app();
    useBrazilianFormats();
    ASSERT_TRUE(out.isValid());
    session = std::make_unique<Session>(plant.path);
    report = std::make_unique<report::R20Report>(session->connection());
    report->setLogoSource([] { return std::optional<QImage>(); });
}

void ReportTest::TearDown()
{
    // The report was built on the session's connection, so it has to go first.
    report.reset();
    session.reset();
}

QString ReportTest::file(const char *name) const { return out.filePath(QString::fromUtf8(name)); }

QStringList ReportTest::lista(int chave) { return scratchList(session->connection(), chave); }

} // namespace r20::test
