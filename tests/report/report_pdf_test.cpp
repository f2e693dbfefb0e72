/*
 * Checks the PDF output of the report end to end, first by calling the report code in the test
 * process, then by starting the command-line program as a separate process. Each run starts from
 * the default choices or a fixed set of arguments, writes a real file, and is judged by the text
 * or word positions read back from it. The command tests also look at exit codes, both output
 * streams and what is left in the output folder. The fixture's plant database is shared by the
 * cases of one test, so a change made to it in one case still holds in the next.
 */
#include "core/error.h"
#include "report/output_formats.h"
#include "report/r20_report.h"
#include "report/report_output.h"

#include "report/pdf_text.h"
#include "app.h"
#include "plant.h"
#include "report_fixture.h"
#include "test_printers.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "small_disk.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <functional>

using namespace r20;
using namespace r20::report;

namespace {

// The report's fixture, writing its PDF to `pdf`.
class ReportPdfTest : public test::ReportTest {
protected:
    // Uses the fixture's report object and picks the writer by its format name, so the tests take
    // the same route as any other output format. Errors are not caught here: a failed run reaches
    // the test as an exception.
    RunFigures writePdf(const FilterChoices &choices, const QString &to)
    {
        return writeReport(*report, choices, to, outputFormat(u"pdf"));
    }

    // The cases of a table-driven test all write to this one path, so a later run has to replace
    // the file of the earlier one.
    const QString pdf = file("r20.pdf");
};

// Each case changes the default choices, writes the PDF, then compares the page count and searches
// the extracted text. The cases run in order on one plant: the emission date switched off by the
// fourth case stays off for those after it.
TEST_F(ReportPdfTest, TextOfTheReportForFilterCombinations)
{
    struct Case {
        const char *name;
        // Receives the plant as well as the choices because some behaviour depends on a setting
        // stored in the database and not on the filters.
        std::function<void(FilterChoices &, test::Plant &)> set;
        // Compared twice: with the figures the run returns and with the pages found in the file.
        int pages;
        // Runs of blanks are collapsed in these strings before the search, so they can be written
        // with the layout's own spacing.
        QStringList present;
        // Searched exactly as written in the collapsed text, so a string here must not hold two
        // blanks in a row: it could never match and the check would pass unnoticed.
        QStringList absent;
    } cases[] = {
        {"defaults: one page per order, entries, totals, signatures, emission date",
         [](FilterChoices &, test::Plant &) {},
         4,
         {"Rastreabilidade - Síntese de Produção (Desossa)", "Linha de Produção: <Todas>",
          "Data Produção: 15/03/2024 A 15/03/2024", "Ordem Produção: <Todas>", "Destino: <Todos>",
          "Tipo Peça: Traseiro / Ponta de Agulha / Dianteiro", "Produto: <Todos>",
          "Serviço de Inspeção Federal - SIF 1234 - Campo Verde-MT",
          "Serviço de Inspeção Federal - SIF 4321 - Unidade Norte", "900 - TRASEIRO BOI", "CERT-501", "230,000",
          "325,500", "UNIAO EUROPEIA", "TOTAL DO DESTINO:", "150,750", "270,750", "EXT-77", "1234-140324-01",
          "Inspetor da Rastreabilidade", "Supervisor da Rastreabilidade", "Emissão:", "Usuario: INSPETOR", "Pag.: 4"},
         {"Lote EUA:", "TOTAL GERAL", "33,000"}},
        {"entries grouped by cut type and habilitação",
         [](FilterChoices &c, test::Plant &) { c.totalizarPorHabilitacao = true; },
         4,
         {"Habilitação", "TOTAL GERAL", "325,500", "88,000"},
         {"900 - TRASEIRO BOI", "CERT-501"}},
        {"US lots", [](FilterChoices &c, test::Plant &) { c.quebraLoteEUA = true; }, 4,
         {"Lote EUA:", "15032410101"}, {}},
        {"no signatures, plant without emission date",
         [](FilterChoices &c, test::Plant &p) {
             // The signatures are a choice of the run while the emission date is a plant
             // parameter, hence one change on each side.
             c.assinaturas = false;
             p.exec(QStringLiteral("UPDATE VANDO_PEC.PARAMETROS SET DATA_EMISSAO_RELATORIO = 0"));
         },
         4, {"Usuario: INSPETOR", "Pag.: 1"}, {"Inspetor da Rastreabilidade", "Emissão:"}},
        {"an order typed twice counts once; the order without output still shows",
         [](FilterChoices &c, test::Plant &) {
             // List filters hold one value per line. Order 501 weighs 270,750, so counting the
             // repeated order twice would print 541,500, which the case lists as absent.
             c.ordensProducao = QStringLiteral("501\n501");
             // With the label emptied, the heading is expected to show the typed list, repeated
             // order included.
             c.lblOrdemProducao.clear();
         },
         2, {"Ordem Produção: 501, 501", "270,750", "88,000"}, {"541,500", "Unidade Norte"}},
        {"an order of zero pieces", [](FilterChoices &c, test::Plant &) { c.ordensProducao = QStringLiteral("504"); }, 2,
         {"7,500", "PALETA"}, {}},
        {"line, destinations, slaughter dates, one cut type, a product",
         [](FilterChoices &c, test::Plant &) {
             c.linhaProducao = 1;
             c.linhaProducaoTexto = QStringLiteral("1 - DESOSSA A");
             c.destinos = QStringLiteral("UE\nCHI");
             // The case sets no slaughter dates of its own; the 14/03/2024 range expected in the
             // heading comes with the default choices.
             c.filtrarDataAbate = true;
             // Only the hindquarter stays selected, which the heading is expected to print as
             // "Traseiro /", with the separator kept.
             c.pontaAgulha = c.dianteiro = false;
             c.produto = 101;
             // The heading joins this text and the product name below into "101 - PICANHA".
             c.produtoTexto = QStringLiteral("101");
             c.txtProduto = QStringLiteral("PICANHA");
         },
         1,
         {"Linha de Produção: 1 - DESOSSA A", "Data Produção: 15/03/2024 A 15/03/2024   Data Abate: 14/03/2024 A 14/03/2024",
          "Destino: UE, CHI", "Tipo Peça: Traseiro /", "Produto: 101 - PICANHA", "190,750"},
         {"MERCADO INTERNO", "Unidade Norte"}},
        {"nothing found: one blank page", [](FilterChoices &c, test::Plant &) { c.produto = -1; }, 1, {},
         {"TOTAL", "Rastreabilidade", "Pag."}},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // Fresh choices for each case, so that filters set by one do not leak into the next.
        FilterChoices c = defaultChoices(test::kProducao);
        k.set(c, plant);
        const RunFigures figures = writePdf(c, pdf);
        EXPECT_EQ(figures.pages, k.pages);
        const QString text = test::pdfText(pdf);
        // The extracted text has one form feed per page, which gives a page count independent of
        // the one the run reports.
        EXPECT_EQ(text.count(QLatin1Char('\f')), k.pages);
        // Runs of blanks in the layout text are not part of what is checked.
        const QString flat = QString(text).replace(QRegularExpression(QStringLiteral("[ ]{2,}")), QStringLiteral(" "));
        for (const QString &s : k.present) {
            // The wanted string gets the same treatment as the text. Without it the heading with
            // three blanks before "Data Abate" would never be found.
            const QString want = QString(s).replace(QRegularExpression(QStringLiteral("[ ]{2,}")), QStringLiteral(" "));
            EXPECT_TRUE(flat.contains(want)) << "missing '" << s.toStdString() << "' in\n" << text.toStdString();
        }
        for (const QString &s : k.absent)
            EXPECT_FALSE(flat.contains(s)) << "unexpected '" << s.toStdString() << "'";
    }
}

// Covers two kinds of failure: a filter value that cannot be read and a destination folder that
// does not exist.
TEST_F(ReportPdfTest, AFailedRunLeavesNoFile)
{
    FilterChoices c = defaultChoices(test::kProducao);
    // The first order is valid and the second is not, so one bad entry has to fail the whole run
    // instead of being dropped from the list.
    c.ordensProducao = QStringLiteral("501\n50x");
    EXPECT_THROW(writePdf(c, pdf), Error);
    EXPECT_FALSE(QFile::exists(pdf));
    // The folder must be entirely empty, so a partial file under another name would fail the test
    // too.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{});
    // The choices are the valid defaults here, which leaves the path as the only reason to fail.
    EXPECT_THROW(writePdf(defaultChoices(test::kProducao), out.path() + QStringLiteral("/missing/dir/r20.pdf")), Error);
}

// Positions of the printed objects, against the layout's millimetres.
TEST_F(ReportPdfTest, ObjectsAreWhereTheLayoutPutsThem)
{
    FilterChoices c = defaultChoices(test::kProducao);
    // A single order fixes the number of entry rows on page 1, on which the offsets computed below
    // depend.
    c.ordensProducao = QStringLiteral("501");
    writePdf(c, pdf);
    const std::vector<test::PdfWord> words = test::pdfWords(pdf);

    // All distances are millimetres from the top left corner of the page. The constants build on
    // each other from top to bottom, so a change to one band moves all those after it.
    constexpr double margin = 12.7;
    constexpr double header = 49.21;            // page header band
    // 12.7 + 49.21 = 61.91.
    constexpr double group3 = margin + header;  // the order's header band (its own header band is empty)
    constexpr double entries = group3 + 1.32;   // the entries sub-report inside its region
    // Must equal the number of entry rows the plant holds for order 501; another row would push
    // everything below it down by 4.23.
    constexpr double entryRows = 2;
    // Title bar, rows and closing part of the sub-report: 8.73 + 2 x 4.23 + 5.82 = 23.01.
    constexpr double subHeight = 8.73 + entryRows * 4.23 + 5.82;
    // The sub-report now ends at 1.32 + 23.01 = 24.33 where its region was drawn to end at 0.53 +
    // 5.56 = 6.09, so what lies below moves down by 18.24.
    constexpr double shift = (1.32 + subHeight) - (0.53 + 5.56); // the headings follow the grown region
    // 6.35 + 8.73 + 18.24 = 33.32, which puts the habilitação band at 95.23 and the first detail
    // row at 99.73.
    constexpr double group3Height = 6.35 + 8.73 + shift;
    constexpr double habilitacao = group3 + group3Height;
    constexpr double detail = habilitacao + 4.50;
    // Measured from the bottom of an A4 page, since the footer does not move with the content: 297
    // - 12.7 - 24.08 = 260.22.
    constexpr double footer = 297.0 - margin - 24.08;

    // Right-aligned text is checked by its right edge, as its left edge moves with the width of
    // the printed text.
    enum Edge { Left, Right };
    struct Case {
        const char *word;
        int occurrence; // 0: the first one on page 1
        Edge edge;
        // A negative x skips the horizontal check and leaves only the top to be compared. Right
        // edges are written as margin + left of the field + its width, for instance 12.7 + 64.29 +
        // 13.49 = 90.48 for "Usuario:".
        double x, top;
    } cases[] = {
        // page header
        {"Rastreabilidade", 0, Left, -1, margin + 3.44},
        {"(Desossa)", 0, Right, margin + 53.45 + 131.15, margin + 3.44},
        {"Linha", 0, Left, margin + 2.12, margin + 19.32},
        {"Data", 0, Left, margin + 7.41, margin + 23.28},
        {"Ordem", 0, Left, margin + 4.23, margin + 27.25},
        {"Destino:", 0, Left, margin + 16.93, margin + 31.22},
        {"Tipo", 0, Left, margin + 13.76, margin + 35.19},
        {"R20", 0, Right, margin + 175.68 + 7.11, margin + 37.84},
        {"Produto:", 0, Left, margin + 16.93, margin + 39.16},
        {"Serviço", 0, Left, margin + 0.27, margin + 46.04},
        // entries title bar and first row
        {"Entradas", 0, Left, margin + 0.27, entries + 3.97},
        {"Certificado", 0, Left, margin + 79.09, entries + 3.97},
        {"SIF", 1, Right, margin + 177.01 + 7.59, entries + 3.97},
        {"CERT-501", 0, Left, margin + 79.11, entries + 8.73 + 0.27},
        // column headings
        {"Código", 0, Left, -1, group3 + 7.67 + shift},
        {"Produto", 0, Left, margin + 2.65, group3 + 10.85 + shift},
        {"Conservação", 0, Left, margin + 138.64, group3 + 10.58 + shift},
        {"O.P.", 1, Right, margin + 123.83 + 14.02, group3 + 10.85 + shift},
        // habilitação and the first detail row (MI, product 102)
        {"MI", 0, Left, margin + 0.00, habilitacao + 0.79},
        {"102", 0, Right, margin + 0.53 + 11.38, detail},
        {"ALCATRA", 0, Left, margin + 12.70, detail},
        {"80,000", 0, Right, margin + 109.01 + 14.55, detail},
        // footer
        {"Inspetor", 0, Left, -1, footer + 13.23},
        {"BRIVELLO", 0, Left, margin + 0.00, footer + 19.82},
        {"Usuario:", 0, Right, margin + 64.29 + 13.49, footer + 19.84},
        {"Emissão:", 0, Left, margin + 131.23, footer + 19.84},
        {"Pag.:", 0, Left, margin + 164.24, footer + 19.84},
    };
    for (const auto &k : cases) {
        int seen = 0;
        const test::PdfWord *found = nullptr;
        for (const auto &w : words) {
            // The counter moves only for words that match on page 1, because the conditions before
            // it cut the test short. Occurrence 1 therefore means the second match.
            if (w.page == 1 && w.text == QString::fromUtf8(k.word) && seen++ == k.occurrence) {
                found = &w;
                break;
            }
        }
        // Stops the test at once, because the lines below read through the pointer.
        ASSERT_NE(found, nullptr) << k.word << " #" << k.occurrence;
        if (k.x >= 0) {
            const double x = k.edge == Left ? found->left : found->right;
            // The tolerance of 0.3 mm applies to both directions.
            EXPECT_NEAR(x, k.x, 0.3) << k.word << " #" << k.occurrence << (k.edge == Left ? " left" : " right");
        }
        EXPECT_NEAR(found->top, k.top, 0.3) << k.word << " #" << k.occurrence << " top";
    }
}

// The command line: the same run, its messages and exit codes.
class PdfCommandTest : public ReportPdfTest {
protected:
    // Starts the program with a fixed set of arguments for the fixture's plant and returns its
    // exit code. The caller's options are added at the end, and each stream is handed back only
    // when a pointer is given for it.
    int r20pdf(const QStringList &options, QString *err = nullptr, QString *stdOut = nullptr, const QString &locale = {})
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // An empty locale leaves the inherited settings as they are. LC_ALL outranks the other two
        // variables, so the requested locale decides the number format.
        if (!locale.isEmpty()) {
            env.remove(QStringLiteral("LANG"));
            env.remove(QStringLiteral("LC_NUMERIC"));
            env.insert(QStringLiteral("LC_ALL"), locale);
        }
        // Both passwords travel in the environment, so they do not appear among the arguments.
        env.insert(QStringLiteral("R20_PASSWORD"), QString::fromLatin1(test::kPassword));
        env.insert(QStringLiteral("R20_SENHA_ROLE"), QString::fromLatin1(test::kRolePassword));
        // Lets Qt start on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        QStringList args = {QStringLiteral("pdf"), QStringLiteral("--server"), plant.path, QStringLiteral("--user"),
                            QString::fromLatin1(test::kUser), QStringLiteral("--company"), QStringLiteral("1"),
                            QStringLiteral("--from"), QStringLiteral("15/03/2024"), QStringLiteral("--to"),
                            QStringLiteral("15/03/2024")};
        // Caller options come after the fixed ones; the case with an absent database relies on
        // this by giving --server a second time.
        p.start(QStringLiteral(R20_BIN), args + options);
        // Waits two minutes at most.
        p.waitForFinished(120000);
        if (err)
            *err = QString::fromUtf8(p.readAllStandardError());
        if (stdOut)
            *stdOut = QString::fromUtf8(p.readAllStandardOutput());
        return p.exitCode();
    }
};

// Lists are separated by commas on the command line and printed with a comma and a blank in the
// heading.
TEST_F(PdfCommandTest, WritesTheReportWithProgress)
{
    QString err, stdOut;
    ASSERT_EQ(r20pdf({QStringLiteral("--orders"), QStringLiteral("501,502"), QStringLiteral("--destinations"),
                      QStringLiteral("UE,MI"), QStringLiteral("--cuts"), QStringLiteral("traseiro,dianteiro"),
                      QStringLiteral("--us-lots"), QStringLiteral("--out"), pdf},
                     &err, &stdOut),
              0)
        << err.toStdString();
    EXPECT_TRUE(err.contains(QStringLiteral("Gerando página 1..."))) << err.toStdString();
    // The path is the only thing on standard output, since progress goes to the error stream; a
    // script can take the output as the file name.
    EXPECT_EQ(stdOut.trimmed(), pdf);
    const QString text = test::pdfText(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Ordem Produção: 501, 502")));
    EXPECT_TRUE(text.contains(QStringLiteral("Destino: UE, MI")));
    EXPECT_TRUE(text.contains(QStringLiteral("Lote EUA:")));
    // This unit is absent when only order 501 is asked for, so finding it shows that order 502 was
    // read from the list too.
    EXPECT_TRUE(text.contains(QStringLiteral("Unidade Norte")));
}

// Numbers follow the process's regional settings; without any (C or POSIX)
// they are Brazilian. Dates are dd/mm/yyyy whatever the settings.
TEST_F(PdfCommandTest, NumbersFollowTheRegionalSettingsAndBrazilianWithoutThem)
{
    // Both spellings of one weight: the expected one must be printed and the other must not appear
    // anywhere, which catches a report that mixes the two formats.
    const struct {
        const char *locale;
        const char *weight; // OP 501's MI total
        const char *notWeight;
    } cases[] = {
        {"C", "270,750", "270.750"},
        {"POSIX", "270,750", "270.750"},
        {"C.UTF-8", "270,750", "270.750"},
        {"pt_BR.UTF-8", "270,750", "270.750"},
        {"en_US.UTF-8", "270.750", "270,750"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.locale);
        QString err;
        ASSERT_EQ(r20pdf({QStringLiteral("--orders"), QStringLiteral("501"), QStringLiteral("--out"), pdf}, &err, nullptr,
                         QString::fromLatin1(k.locale)),
                  0)
            << err.toStdString();
        const QString text = test::pdfText(pdf);
        EXPECT_TRUE(text.contains(QString::fromLatin1(k.weight))) << text.toStdString();
        EXPECT_FALSE(text.contains(QString::fromLatin1(k.notWeight)));
        EXPECT_TRUE(text.contains(QStringLiteral("Data Produção: 15/03/2024 A 15/03/2024")));
    }
}

// Options the command refuses end with 2, failures of the run itself with 1. An unknown product
// and a malformed order belong to the second group.
TEST_F(PdfCommandTest, FailuresExplainThemselvesAndLeaveNoFile)
{
    struct Case {
        const char *name;
        QStringList options;
        int exitCode;
        QString message;
    } cases[] = {
        {"order that is not a whole number", {"--orders", "501,5x"}, 1, "'5x' não é um valor inteiro válido"},
        {"unknown product", {"--product", "999"}, 1, QString::fromUtf16(kProdutoNaoLocalizado)},
        {"bad cut type", {"--cuts", "lombo"}, 2, "--cuts"},
        {"bad date", {"--slaughter-from", "31/02/2024", "--slaughter-to", "01/03/2024"}, 2, "--slaughter-from"},
        {"half a slaughter range", {"--slaughter-from", "01/03/2024"}, 2, "--slaughter-to"},
        {"unknown line", {"--line", "9"}, 2, "--line"},
        {"database that is not there", {"--server", "/nonexistent/plant.db"}, 1, ""},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        // Clears the path first, so a file found after the run can only come from that run.
        QFile::remove(pdf);
        QString err;
        QStringList options = k.options;
        options << QStringLiteral("--out") << pdf;
        EXPECT_EQ(r20pdf(options, &err), k.exitCode) << err.toStdString();
        EXPECT_TRUE(err.contains(k.message)) << err.toStdString();
        EXPECT_FALSE(QFile::exists(pdf));
        // Looks at the whole folder, since a leftover temporary file would have another name than
        // the requested one.
        EXPECT_EQ(QDir(out.path()).entryList(QDir::Files), QStringList{});
    }
}

// Where --out points: refused paths are a usage error and untouched; a
// symlink is written through; a replaced report keeps its mode.
TEST_F(PdfCommandTest, OutputPaths)
{
    const QString dir = out.path();
    // Target of the symlink case; the loop writes it anew before each run.
    const QString old = dir + QStringLiteral("/old.pdf");
    QFile::link(plant.path, dir + QStringLiteral("/plant-link.pdf"));
    // Made before old.pdf exists, which a symlink allows.
    QFile::link(old, dir + QStringLiteral("/old-link.pdf"));
    QDir(dir).mkdir(QStringLiteral("folder"));
    // Opening a FIFO for writing can block until a reader appears, so the program has to recognise
    // it by type before it tries to write.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + QStringLiteral("/fifo")).constData(), 0600), 0);
    auto plantBytes = [&] {
        QFile f(plant.path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Reference copy of the database, compared byte for byte after each case to show that no run
    // wrote over its own source.
    const QByteArray plantBefore = plantBytes();

    struct Case {
        const char *name;
        QString path;
        // 2 where the path itself is refused, 1 for the folder that is missing, 0 where the report
        // is written.
        int exitCode;
        const char *message;
    } cases[] = {
        {"the plant being read", plant.path, 2, "base de dados em uso"},
        {"the plant by its sqlite: name's symlink", dir + QStringLiteral("/plant-link.pdf"), 2, "base de dados em uso"},
        {"a folder", dir + QStringLiteral("/folder"), 2, "pasta"},
        {"a FIFO", dir + QStringLiteral("/fifo"), 2, "não é um arquivo comum"},
        {"a device", QStringLiteral("/dev/null"), 2, "não é um arquivo comum"},
        {"a missing folder", dir + QStringLiteral("/none/r20.pdf"), 1, "a pasta não existe"},
        {"a symlink to an earlier report", dir + QStringLiteral("/old-link.pdf"), 0, ""},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        {
            // Every case starts from the same old content. The inner block closes the file, and so
            // flushes it, before the program starts.
            QFile f(old);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("OLD");
        }
        ::chmod(QFile::encodeName(old).constData(), 0604);
        QString err;
        EXPECT_EQ(r20pdf({QStringLiteral("--out"), k.path}, &err), k.exitCode) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromUtf8(k.message))) << err.toStdString();
        // A failure has to name the path as the user gave it, link name included.
        if (k.exitCode != 0) {
            EXPECT_TRUE(err.contains(k.path)) << err.toStdString();
        }
        EXPECT_EQ(plantBytes(), plantBefore);
        EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/fifo")).exists());
        // Compares the full listing, hidden entries included, so a temporary file would show up.
        // The System flag is needed for the FIFO to be listed at all.
        EXPECT_EQ(QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  (QStringList{QStringLiteral("fifo"), QStringLiteral("folder"), QStringLiteral("old-link.pdf"),
                               QStringLiteral("old.pdf"), QStringLiteral("plant-link.pdf")}));
    }
    // The last case wrote through the link: the link stays, the report replaced old.pdf, mode kept.
    EXPECT_TRUE(QFileInfo(dir + QStringLiteral("/old-link.pdf")).isSymLink());
    EXPECT_TRUE(test::pdfText(old).contains(QStringLiteral("Ordem Produção"))) << test::pdfText(old).toStdString();
    // The mode set above, 0604, gives read access to others but not to the group. A usual new file
    // with 0644 would show both bits and one with 0600 neither, so only a kept mode passes.
    EXPECT_EQ(QFileInfo(old).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::ReadOther);
}

// A disk that fills up: exit 1 with the path, the earlier report untouched,
// no temporary file.
TEST_F(PdfCommandTest, FullDisk)
{
    const QString small = out.path() + QStringLiteral("/small");
    // The 16k are meant to be enough for the short earlier file and too little for a report.
    const SmallDisk disk(small, "16k");
    // Where the small disk cannot be mounted the test is skipped, not failed.
    if (!disk.mounted())
        GTEST_SKIP() << disk.skipReason();
    const QString target = small + QStringLiteral("/r20.pdf");
    {
        // Stands for the earlier report; its text is compared after the failed run. The block
        // closes the file so that the content is on the disk before the program starts.
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("GOOD REPORT");
    }
    QString err, stdOut;
    EXPECT_EQ(r20pdf({QStringLiteral("--out"), target}, &err, &stdOut), 1) << err.toStdString();
    EXPECT_TRUE(err.contains(target)) << err.toStdString();
    EXPECT_TRUE(err.contains(QString::fromUtf8("não há espaço"))) << err.toStdString();
    EXPECT_FALSE(err.contains(QString::fromUtf8("páginas em"))) << err.toStdString();
    // The path is printed only for a report that was written, so a failed run must leave standard
    // output empty.
    EXPECT_TRUE(stdOut.isEmpty()) << stdOut.toStdString();
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "GOOD REPORT");
    // The earlier file is the only entry left, so the partial output was removed as well.
    EXPECT_EQ(QDir(small).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{QStringLiteral("r20.pdf")});
}

// --pdfa writes PDF/A-1b: every font embedded, the conformance in the XMP metadata.
TEST_F(PdfCommandTest, PdfaEmbedsEveryFontAndStatesItsConformance)
{
    // Runs an external tool and returns its standard output. A tool that cannot start yields empty
    // text, which the checks below then report.
    auto run = [](const QString &program, const QStringList &args) {
        QProcess p;
        p.start(program, args);
        p.waitForFinished(60000);
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    // The plain run is the counter-check: its metadata must not claim the conformance, while its
    // fonts have to be embedded all the same.
    const struct {
        bool pdfa;
        bool identified;
    } cases[] = {{false, false}, {true, true}};
    for (const auto &k : cases) {
        SCOPED_TRACE(k.pdfa ? "--pdfa" : "plain");
        QStringList options{QStringLiteral("--out"), pdf};
        if (k.pdfa)
            options << QStringLiteral("--pdfa");
        QString err;
        ASSERT_EQ(r20pdf(options, &err), 0) << err.toStdString();
        const QString meta = run(QStringLiteral("pdfinfo"), {QStringLiteral("-meta"), pdf});
        EXPECT_EQ(meta.contains(QStringLiteral("pdfaid:part=\"1\"")), k.identified) << meta.toStdString();
        EXPECT_EQ(meta.contains(QStringLiteral("pdfaid:conformance=\"B\"")), k.identified) << meta.toStdString();
        // pdffonts: two heading lines, then one line per font with "emb" in the fourth column from the type on.
        const QStringList fonts = run(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        // Without this an empty font list would pass, because the loop below would have nothing to
        // check.
        EXPECT_FALSE(fonts.isEmpty());
        for (const QString &line : fonts) {
            const QStringList cols = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            ASSERT_GE(cols.size(), 7) << line.toStdString();
            // Counted from the end because font types such as "CID TrueType" contain a blank and
            // shift the columns from the left. The last five are emb, sub, uni and the two numbers
            // of the object ID.
            EXPECT_EQ(cols[cols.size() - 5], QStringLiteral("yes")) << "not embedded: " << line.toStdString();
        }
        EXPECT_TRUE(test::pdfText(pdf).contains(QStringLiteral("TOTAL DO DESTINO:")));
    }
}

} // namespace

