#include "report/preview_exports.h"

#include "forms/preview_window.h"
#include "report/csv_writer.h"
#include "report/table_export.h"
#include "report/xlsx_writer.h"

namespace r20::report {

void addTableExports(forms::TCF_Preview7 &preview, R20Report &report)
{
    // The preview has laid out every page before it calls these, so the table
    // walks the same open data sets without disturbing the layout.
    preview.addExportFormat({QStringLiteral("Excel (.xlsx)"), QStringLiteral("xlsx"), QStringLiteral("Planilha do Excel (*.xlsx)"),
                             [&report](const QString &fileName) { writeXlsx(buildReportTable(report), fileName); }});
    preview.addExportFormat({QStringLiteral("CSV (separado por ;)"), QStringLiteral("csv"),
                             QStringLiteral("Texto separado por ponto e vírgula (*.csv)"),
                             [&report](const QString &fileName) { writeCsv(buildReportTable(report), fileName); }});
}

} // namespace r20::report
