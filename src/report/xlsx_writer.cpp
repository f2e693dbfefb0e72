/*
 * Turns a ReportTable into an .xlsx file with libxlsxwriter. writeXlsx builds the workbook in a
 * temporary folder, prepares one set of cell formats and the document properties, then has
 * writeSheet fill the main sheet, the entries and, when they have columns, the filters. The
 * workbook must be closed before its bytes are copied to the target, since closing is what writes
 * the file. check turns the library's error codes into Error.
 */
#include "report/xlsx_writer.h"

#include "core/error.h"
#include "core/safe_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <memory>

namespace r20::report {

namespace {

// One set serves every sheet of the workbook. The formats belong to the workbook that made them
// and are freed with it, so none may be used after the close.
struct Formats {
    lxw_format *header = nullptr;
    lxw_format *code = nullptr;
    lxw_format *count = nullptr;
    lxw_format *weight = nullptr;
    lxw_format *date = nullptr;
    lxw_format *totalText = nullptr;
    lxw_format *totalCount = nullptr;
    lxw_format *totalWeight = nullptr;
};

void check(lxw_error error, const QString &what)
{
    if (error != LXW_NO_ERROR)
        throw Error(QStringLiteral("Não foi possível gravar a planilha (%1): %2").arg(what, QString::fromUtf8(lxw_strerror(error))));
}

lxw_format *numberFormat(lxw_workbook *book, const char *format, bool bold)
{
    lxw_format *f = workbook_add_format(book);
    format_set_num_format(f, format);
    if (bold)
        format_set_bold(f);
    return f;
}

// Row 0 takes the titles and data starts at row 1, strictly from top to bottom: in constant_memory
// mode the library flushes a row once a later one is begun, so an earlier row can't be written
// again.
void writeSheet(lxw_workbook *book, const TableSheet &sheet, const Formats &formats)
{
    const QByteArray name = sheet.name.toUtf8();
    lxw_worksheet *ws = workbook_add_worksheet(book, name.constData());
    if (!ws)
        throw Error(QStringLiteral("Não foi possível criar a folha \"%1\" da planilha.").arg(sheet.name));
    for (std::size_t c = 0; c < sheet.columns.size(); ++c) {
        const TableColumn &col = sheet.columns[c];
        check(worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), col.width, nullptr), sheet.name);
        check(worksheet_write_string(ws, 0, lxw_col_t(c), col.title.toUtf8().constData(), formats.header), sheet.name);
    }
    worksheet_freeze_panes(ws, 1, 0);

    lxw_row_t r = 1;
    for (const TableRow &row : sheet.rows) {
        const bool total = row.kind == TableRowKind::Total;
        // Stops at the shorter of columns and cells: a row of 3 cells under 5 columns leaves the
        // last 2 blank, and cells beyond the columns are dropped.
        for (std::size_t c = 0; c < sheet.columns.size() && c < row.cells.size(); ++c) {
            const Variant &v = row.cells[c];
            if (v.isNull())
                continue;
            const lxw_col_t col = lxw_col_t(c);
            const CellKind kind = sheet.columns[c].kind;
            lxw_error e = LXW_NO_ERROR;
            // The column's kind is asked before the value's type: a number in a Text column is
            // written as text. Total rows have bold variants for weights and counts; a number of
            // another kind takes the plain code format even there.
            if (v.isNumeric() && kind != CellKind::Text && kind != CellKind::Date) {
                lxw_format *f = kind == CellKind::Weight ? (total ? formats.totalWeight : formats.weight)
                                : kind == CellKind::Count ? (total ? formats.totalCount : formats.count)
                                                          : formats.code;
                e = worksheet_write_number(ws, r, col, v.toDouble(), f);
            } else if (v.type() == VariantType::Date) {
                const QDate d = v.toDateTime().date();
                // Only the day is carried over; the time is written as zero.
                lxw_datetime when{d.year(), d.month(), d.day(), 0, 0, 0.0};
                e = worksheet_write_datetime(ws, r, col, &when, formats.date);
            } else {
                e = worksheet_write_string(ws, r, col, v.toString().toUtf8().constData(), total ? formats.totalText : nullptr);
            }
            check(e, sheet.name);
        }
        // Advances even when all cells of the row were null, so a blank row keeps its place.
        ++r;
    }
}

// Frees the workbook when an exception leaves writeXlsx early. The result of that close is
// dropped, as another error is already on its way.
struct CloseBook {
    void operator()(lxw_workbook *book) const
    {
        if (book)
            workbook_close(book);
    }
};

} // namespace

void writeXlsx(const ReportTable &table, const QString &fileName)
{
    // Refused targets fail before any work, as every output does.
    checkTarget(fileName);
    // Declared before the workbook and so destroyed after it: a close during unwinding still finds
    // its folder.
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/r20-xlsx-XXXXXX"));
    if (!dir.isValid())
        throw Error(QStringLiteral("Não foi possível criar uma pasta temporária para a planilha: %1").arg(dir.errorString()));
    const QString bookPath = dir.filePath(QStringLiteral("relatorio.xlsx"));
    const QByteArray bookPathBytes = QFile::encodeName(bookPath);
    const QByteArray tmpBytes = QFile::encodeName(dir.path());

    lxw_workbook_options options{};
    // Rows go out in order, so they need not stay in memory: a long report stays small.
    options.constant_memory = 1;
    // The library's scratch files go to the same folder and vanish with it. The option is a bare
    // pointer, so tmpBytes has to outlive the workbook.
    options.tmpdir = const_cast<char *>(tmpBytes.constData());
    std::unique_ptr<lxw_workbook, CloseBook> book(workbook_new_opt(bookPathBytes.constData(), &options));
    if (!book)
        throw Error(QStringLiteral("Não foi possível criar a planilha."));

    Formats formats;
    formats.header = workbook_add_format(book.get());
    format_set_bold(formats.header);
    format_set_bg_color(formats.header, 0xEFEFEF);
    formats.code = numberFormat(book.get(), "0", false);
    formats.count = numberFormat(book.get(), "#,##0", false);
    // Three decimals are shown even when they are zero: 1234.5 appears as 1,234.500, with the
    // separators of the reader's locale.
    formats.weight = numberFormat(book.get(), "#,##0.000", false);
    formats.date = numberFormat(book.get(), "dd/mm/yyyy", false);
    formats.totalText = workbook_add_format(book.get());
    format_set_bold(formats.totalText);
    formats.totalCount = numberFormat(book.get(), "#,##0", true);
    formats.totalWeight = numberFormat(book.get(), "#,##0.000", true);

    // What the workbook is, as a spreadsheet's document properties show it.
    const QByteArray title = table.properties.title.toUtf8(), subject = table.properties.subject.toUtf8(),
                     author = table.properties.author.toUtf8();
    lxw_doc_properties properties{};
    properties.title = const_cast<char *>(title.constData());
    properties.subject = const_cast<char *>(subject.constData());
    properties.author = const_cast<char *>(author.constData());
    check(workbook_set_properties(book.get(), &properties), fileName);

    writeSheet(book.get(), table.main, formats);
    writeSheet(book.get(), table.entries, formats);
    if (!table.filters.columns.empty())
        writeSheet(book.get(), table.filters, formats);

    // release() takes the workbook from the deleter, which would otherwise close it a second time;
    // workbook_close frees it even when it returns an error.
    const lxw_error closed = workbook_close(book.release());
    check(closed, fileName);

    QFile built(bookPath);
    if (!built.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Não foi possível ler a planilha gerada: %1").arg(built.errorString()));
    writeFileSafely(fileName, [&](QIODevice &device) {
        while (!built.atEnd()) {
            const QByteArray chunk = built.read(256 * 1024);
            // An empty chunk alone is not a failure; the file's error state tells a failed read
            // from the end of the data.
            if (chunk.isEmpty() && built.error() != QFileDevice::NoError)
                throw Error(QStringLiteral("Não foi possível ler a planilha gerada: %1").arg(built.errorString()));
            device.write(chunk);
        }
    });
}

} // namespace r20::report
