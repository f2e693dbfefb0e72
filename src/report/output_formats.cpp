/*
 * Builds the table of output formats once and finds a row in it by name. The two PDF writers take
 * the laid-out pages and ignore the report, while the Excel and CSV writers ignore the pages and
 * build a fresh table from the report's rows at each call. A caller looks up a row and then calls
 * its writer with both, so it need not know which one is used.
 */
#include "report/output_formats.h"

#include "core/error.h"
#include "engine/render.h"
#include "report/csv_writer.h"
#include "report/table_export.h"
#include "report/xlsx_writer.h"

namespace r20::report {

const std::vector<OutputFormat> &outputFormats()
{
    // Built on the first call and kept until the program ends, so references to its rows stay
    // valid.
    static const std::vector<OutputFormat> all = {
        {QStringLiteral("pdf"), {}, QStringLiteral("PDF"), QStringLiteral("pdf"), QStringLiteral("Documento PDF (*.pdf)"),
         QStringLiteral("Grava o relatório R20 num arquivo PDF, com todos os filtros da janela do relatório."),
         [](R20Report &, engine::ReportDocument &pages, const QString &fileName) {
             engine::writePdf(pages, fileName, engine::PdfFlavour::Standard);
         }},
        {QStringLiteral("pdfa"), QStringLiteral("pdf"), QStringLiteral("PDF/A (arquivamento)"), QStringLiteral("pdf"),
         QStringLiteral("Documento PDF/A (*.pdf)"), QStringLiteral("Grava PDF/A-1b, para arquivamento (fontes embutidas)."),
         [](R20Report &, engine::ReportDocument &pages, const QString &fileName) {
             // This row shares the extension "pdf" with the one above; the name and the flavour
             // tell them apart.
             engine::writePdf(pages, fileName, engine::PdfFlavour::ArchivalA1b);
         }},
        {QStringLiteral("xlsx"), {}, QStringLiteral("Excel (.xlsx)"), QStringLiteral("xlsx"), QStringLiteral("Planilha do Excel (*.xlsx)"),
         QStringLiteral("Grava as linhas e os totais do relatório R20 numa planilha Excel, com os mesmos filtros do comando pdf."),
         [](R20Report &report, engine::ReportDocument &, const QString &fileName) { writeXlsx(buildReportTable(report), fileName); }},
        {QStringLiteral("csv"), {}, QStringLiteral("CSV (separado por ;)"), QStringLiteral("csv"),
         QStringLiteral("Texto separado por ponto e vírgula (*.csv)"),
         QStringLiteral("Grava as linhas e os totais do relatório R20 num arquivo CSV (;), com os mesmos filtros do comando pdf."),
         [](R20Report &report, engine::ReportDocument &, const QString &fileName) { writeCsv(buildReportTable(report), fileName); }},
    };
    return all;
}

const OutputFormat &outputFormat(QStringView name)
{
    for (const OutputFormat &format : outputFormats()) {
        // The match is exact and case-sensitive: "pdf" finds the first row, "PDF" goes on to the
        // throw.
        if (format.name == name)
            return format;
    }
    throw Error(QStringLiteral("Formato de saída desconhecido: %1").arg(name));
}

} // namespace r20::report
