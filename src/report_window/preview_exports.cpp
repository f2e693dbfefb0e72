#include "report_window/preview_exports.h"

#include "core/error.h"
#include "engine_view/viewer.h"
#include "forms/preview_window.h"
#include "report/output_formats.h"

namespace r20::report {

void addExportFormats(forms::TCF_Preview7 &preview, R20Report &report)
{
    // The preview has laid out every page before it calls a writer, so a
    // format written from the rows walks the same open data sets without
    // disturbing the layout, and one written from the pages writes those.
    for (const OutputFormat &format : outputFormats()) {
        preview.addExportFormat({format.caption, format.extension, format.filter, [&preview, &report, &format](const QString &fileName) {
                                     engine::ReportDocument *pages = preview.viewer()->document();
                                     if (!pages)
                                         throw Error(QStringLiteral("Não há relatório na visualização."));
                                     format.write(report, *pages, fileName);
                                 }});
    }
}

} // namespace r20::report
