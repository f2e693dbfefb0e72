#include "report/report_output.h"

#include "core/error.h"
#include "engine/document.h"
#include "engine/render.h"
#include "report/r20_report.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QTemporaryFile>

namespace r20::report {

namespace {

// Runs `write` over a document of the prepared report, timing it.
template <class Write>
RunFigures run(R20Report &report, const FilterChoices &choices, const PageProgress &progress, Write &&write)
{
    RunFigures figures;
    QElapsedTimer clock;
    clock.start();
    report.prepare(choices);
    engine::ReportDocument document(&report.ppRelatorio());
    // Each page goes out once written; a long run keeps none of them.
    document.setRetainPages(false);
    QObject::connect(&document, &engine::ReportDocument::pageCountChanged, &document, [&](int count) {
        if (count <= 0)
            return;
        if (figures.firstPageSeconds == 0)
            figures.firstPageSeconds = double(clock.nsecsElapsed()) / 1e9;
        if (progress)
            progress(count);
    });
    write(document);
    figures.pages = document.pageCount();
    figures.totalSeconds = double(clock.nsecsElapsed()) / 1e9;
    figures.querySeconds = report.queryTimeSeconds();
    return figures;
}

} // namespace

RunFigures writeReportPdf(R20Report &report, const FilterChoices &choices, const QString &fileName,
                          const PageProgress &progress)
{
    const QFileInfo target(fileName);
    // Written beside the target and renamed at the end, so a failed run never
    // leaves a partial file under the requested name.
    QTemporaryFile partial(target.absoluteDir().filePath(target.fileName() + QStringLiteral(".XXXXXX.part")));
    if (!partial.open())
        throw Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(fileName));
    partial.close();
    // A temporary file is private to its owner; the report is an ordinary document.
    partial.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const RunFigures figures = run(report, choices, progress, [&](engine::ReportDocument &document) {
        engine::writePdf(document, partial.fileName());
    });
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        throw Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(fileName));
    if (!partial.rename(fileName))
        throw Error(QStringLiteral("Não foi possível gravar o arquivo \"%1\".").arg(fileName));
    partial.setAutoRemove(false);
    return figures;
}

RunFigures printReport(R20Report &report, const FilterChoices &choices, QPrinter &printer, const PageProgress &progress)
{
    return run(report, choices, progress, [&](engine::ReportDocument &document) { engine::print(document, printer); });
}

} // namespace r20::report
