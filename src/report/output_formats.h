#pragma once

// The formats a run of the report is written in, one row each. The preview's
// "Exportar" lists them, `r20` has a command for each (or an option of one),
// and writeReport() (report_output.h) writes any of them: a new format is a
// writer and a row here.

#include <QString>
#include <QStringView>

#include <functional>
#include <vector>

namespace r20::engine {
class ReportDocument;
}

namespace r20::report {

class R20Report;

struct OutputFormat {
    // Writes the prepared run `report` to `fileName`: from its pages, which
    // `pages` lays out as the writer reads them, or from its rows. Throws
    // r20::Error and leaves an earlier file as it was.
    using Writer = std::function<void(R20Report &report, engine::ReportDocument &pages, const QString &fileName)>;

    QString name;        // "xlsx": the `r20` command that writes it
    QString variantOf;   // "pdf" for "pdfa": written by that format's command, with the option --<name>
    QString caption;     // the preview's menu entry and save dialog: "Excel (.xlsx)"
    QString extension;   // without the dot
    QString filter;      // the save dialog's filter: "Planilha do Excel (*.xlsx)"
    QString description; // what `r20` says of the command (or of the option)
    Writer write;
};

// Every format, in the order the preview's menu lists them.
const std::vector<OutputFormat> &outputFormats();

// The format of that name; throws r20::Error when there is none.
const OutputFormat &outputFormat(QStringView name);

} // namespace r20::report
