// Lays out a grouped report of about 1,000 pages and writes it to PDF, then
// draws the same texts, bars and lines straight onto a QPdfWriter (the floor
// no engine can beat), and prints one line of figures.
//
//   r20-bench-engine [rows] [output.pdf] [rounds]
//
// The machine is shared, so each figure is the best of a few rounds, engine
// and floor taking turns.

#include "engine/document.h"
#include "engine/model.h"
#include "engine/page.h"
#include "engine/pipeline.h"
#include "engine/render.h"

#include "core/error.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

using namespace r20;
using namespace r20::engine;

namespace {

// Builds rows in memory, describes a report over them and times two ways of turning it into a PDF.
// makeRows and defineReport must agree on the field names, and main binds the rows under the
// pipeline name that defineReport sets. Each round lays out and renders page by page, then hands
// the finished document to drawFloor, which needs all its pages still held. Page coordinates are
// in millimetres and both writers run at 1200 dots per inch, so lengths are multiplied by 1200 /
// 25.4.
const char *const kWords[] = {"CORTE", "TRASEIRO", "DIANTEIRO", "PONTA", "DE", "AGULHA", "CONGELADO", "RESFRIADO",
                              "EMBALADO", "VACUO", "PICANHA", "MAMINHA", "ALCATRA", "FRALDINHA", "CONTRA", "FILE"};

std::unique_ptr<MemoryPipeline> makeRows(int rows)
{
    auto p = std::make_unique<MemoryPipeline>(QStringList{"OP", "HABILITACAO", "DESTINO", "CODIGO", "DESCRICAO",
                                                          "QUANTIDADE", "PESO", "DATA"});
    // A fixed seed gives the same rows on every run, so figures from different runs can be
    // compared.
    std::uint32_t seed = 12345;
    auto rnd = [&seed](int n) {
        // The arithmetic is unsigned so that it wraps at 32 bits, which is defined behaviour; with
        // int the product would overflow.
        seed = seed * 1103515245u + 12345u;
        // Takes the upper bits, because the low bits of such a generator repeat after short
        // cycles. The result lies between 0 and n - 1, so n must be positive.
        return int((seed >> 16) % std::uint32_t(n));
    };
    for (int r = 0; r < rows; ++r) {
        // The three keys change every 400, 100 and 20 rows, so a change of an outer key always
        // falls on a change of the inner ones. Row 399 has 1000, 3 and 4; row 400 has 1001, 0 and
        // 0.
        const int op = 1000 + r / 400;
        const int hab = (r / 100) % 4;
        const int dest = (r / 20) % 5;
        QString desc;
        // Every seventh row gets 2 to 13 words and the others 2 to 5, which mixes long
        // descriptions with short ones.
        const int words = 2 + rnd(r % 7 == 0 ? 12 : 4);
        for (int w = 0; w < words; ++w)
            desc += QLatin1String(kWords[rnd(16)]) + QLatin1Char(' ');
        // Values follow the order of the column names above. A braced list is evaluated left to
        // right, so the rnd calls keep their sequence and the data stays repeatable. Days stop at
        // 28, which is valid in every month.
        p->addRow({Variant::fromInt32(op), Variant::fromString(QStringLiteral("HABILITACAO %1").arg(hab)),
                   Variant::fromString(QStringLiteral("DESTINO %1").arg(dest)), Variant::fromInt32(10000 + rnd(90000)),
                   Variant::fromString(desc.trimmed()), Variant::fromInt32(1 + rnd(50)),
                   Variant::fromDouble(rnd(1000000) / 1000.0), Variant::fromDate(QDate(2026, 1 + r % 12, 1 + r % 28))});
    }
    return p;
}

void defineReport(Report &report)
{
    const QColor grey(239, 239, 239);
    // Has to equal the name that main passes to bindPipeline.
    report.pipelineName = QStringLiteral("Linhas");
    FontSpec title{QStringLiteral("Arial"), 14, true};
    FontSpec italic9{QStringLiteral("Arial"), 9, false, true};
    FontSpec small{QStringLiteral("Arial"), 7};
    FontSpec bold7{QStringLiteral("Arial"), 7, true};
    FontSpec regular9{QStringLiteral("Arial"), 9};

    Band &ph = report.pageHeader();
    ph.height = 30;
    ph.addLabel("titulo", "Sintese de Producao - Benchmark", {53.45, 3.44, 131.23, 5.84}, title, Align::Right);
    ph.addLine("linha1", {0, 18.79, 184.6, 0.27});
    ph.addLabel("filtro", "Linha de Producao: <Todas>", {2.12, 19.32, 28.31, 3.97}, italic9);
    ph.addLabel("datas", "Data Producao: 01/01/2026 A 31/12/2026", {7.41, 23.28, 22.49, 3.97}, italic9);
    ph.addLine("linha2", {0, 28.5, 184.6, 0.27});

    // Groups are added from the outermost to the innermost, in the order in which makeRows nests
    // its keys. The default 44000 rows make 110 values of OP.
    Group &gOp = report.addGroup("grupoOP", "OP");
    gOp.newPage = true;
    gOp.header.height = 8;
    gOp.header.addShape("barra", {0, 1, 184.6, 6}, grey);
    gOp.header.addDataText("op", "OP", {1, 2, 40, 4}, bold7);
    gOp.header.addLabel("colDesc", "Descricao", {12.7, 2, 46.83, 4}, bold7);
    gOp.header.addLabel("colQt", "Pecas", {86.78, 2, 7.14, 4}, bold7, Align::Right, false);
    gOp.header.addLabel("colPeso", "Peso", {109.01, 2, 14.55, 4}, bold7, Align::Right, false);
    gOp.footer.height = 5.29;
    gOp.footer.addLine("l9", {0, 0.27, 184.6, 0.27});
    gOp.footer.addLabel("total", "TOTAL", {0.79, 0.79, 7.41, 2.91}, bold7);
    // The last argument repeats the name given to addGroup, so the two have to be changed
    // together.
    gOp.footer.addSum("somaQtOp", "QUANTIDADE", {76.73, 0.79, 17.2, 4.5}, bold7, Align::Right, "#,0;-#,0", "grupoOP");
    gOp.footer.addSum("somaPesoOp", "PESO", {106.36, 0.79, 17.2, 4.5}, bold7, Align::Right, "#,0.000;-#,0.000",
                      "grupoOP");

    Group &gHab = report.addGroup("grupoHab", "HABILITACAO");
    gHab.header.height = 4.5;
    gHab.header.dynamicHeight = true;
    gHab.header.addDataText("hab", "HABILITACAO", {0, 0.79, 100.81, 2.91}, FontSpec{"Arial", 7, true, true});

    Group &gDest = report.addGroup("grupoDest", "DESTINO");
    gDest.footer.height = 4.76;
    gDest.footer.addShape("barraDest", {0, 0, 184.6, 4.76}, grey);
    gDest.footer.addLabel("totDest", "TOTAL DO DESTINO:", {5.03, 0.53, 24.64, 2.92}, bold7);
    gDest.footer.addSum("somaQtDest", "QUANTIDADE", {76.73, 0.53, 17.2, 2.91}, bold7, Align::Right, "#,0;-#,0",
                        "grupoDest");
    gDest.footer.addSum("somaPesoDest", "PESO", {109.01, 0.53, 14.55, 2.91}, bold7, Align::Right,
                        "#,0.000;-#,0.000", "grupoDest");

    Band &d = report.detail();
    d.height = 4.23;
    // The longest descriptions are far wider than the 46.83 mm of their memo, so the height of a
    // row depends on its text.
    d.dynamicHeight = true;
    d.addDataText("codigo", "CODIGO", {0.53, 0, 11.38, 3.17}, small, Align::Right);
    d.addMemo("descricao", "DESCRICAO", {12.7, 0, 46.83, 3.17}, small);
    d.addDataText("data", "DATA", {59.8, 0, 26.46, 3.44}, small, Align::Centre);
    d.addDataText("qt", "QUANTIDADE", {86.78, 0, 7.14, 3.17}, small, Align::Right, "#,0;-#,0");
    d.addDataText("peso", "PESO", {109.01, 0, 14.55, 3.17}, small, Align::Right, "#,0.000;-#,0.000");
    d.addDataText("opDet", "OP", {123.83, 0, 14.02, 2.91}, small, Align::Right);
    d.addMemo("destino", "DESTINO", {156.37, 0, 28.57, 3.17}, small);

    Band &pf = report.pageFooter();
    pf.height = 10;
    pf.addLine("l6", {0, 4, 185.21, 1.06});
    pf.addLabel("marca", "R20 Benchmark", {0, 5, 29.63, 3.73}, regular9);
    pf.addSystemVariable("emissao", SystemVariableKind::CurrentDate, {144.99, 5, 14.29, 3.7}, regular9);
    pf.addLabel("pag", "Pag.:", {170.39, 5, 7.41, 3.7}, regular9);
    pf.addSystemVariable("pagina", SystemVariableKind::PageNumber, {179.12, 5, 1.85, 3.7}, regular9, Align::Right);
}

double seconds(const QElapsedTimer &t)
{
    return t.nsecsElapsed() / 1e9;
}

// The floor: the same content drawn with QPainter::drawText, one call per text.
double drawFloor(const ReportDocument &doc, const QString &file)
{
    struct Text {
        QPointF pos;
        QString text;
        int style;
    };
    // Texts are gathered before the clock starts, so the floor pays for drawing and not for
    // reading them out of the pages.
    std::vector<std::vector<Text>> texts(std::size_t(doc.pageCount()));
    std::vector<QFont> fonts;
    const Page &p0 = *doc.page(0);
    // Text::style is an index into this list, so the fonts must be added in the order of the
    // styles. The first page's list serves all pages, and the document must have at least one.
    for (const TextStyle &s : p0.resources->styles) {
        QFont f(s.font.family);
        f.setBold(s.font.bold);
        f.setItalic(s.font.italic);
        f.setPointSizeF(s.font.pointSize);
        fonts.push_back(f);
    }
    for (int i = 0; i < doc.pageCount(); ++i) {
        for (auto &t : doc.page(i)->placedTexts())
            texts[std::size_t(i)].push_back({QPointF(t.box.left(), t.box.top()), t.text, t.style});
    }
    QElapsedTimer clock;
    clock.start();
    QPdfWriter writer(file);
    writer.setResolution(1200);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    QPainter painter(&writer);
    const double s = 1200 / 25.4;
    for (int i = 0; i < doc.pageCount(); ++i) {
        // A QPdfWriter already starts on a first page; calling newPage for page 0 too would leave
        // a blank one.
        if (i > 0)
            writer.newPage();
        const Page &page = *doc.page(i);
        // Bars and lines go first, because a filled bar drawn later would cover the texts on it.
        for (const DrawOp &op : page.ops) {
            if (op.kind == DrawOp::Rect || op.kind == DrawOp::Line)
                painter.fillRect(QRectF(op.x * s, op.y * s, op.width * s, op.height * s), QColor::fromRgba(op.first));
        }
        // No style has the number -1, so the first text of a page always sets the font; after that
        // it is set only when the style changes.
        int style = -1;
        for (const Text &t : texts[std::size_t(i)]) {
            if (t.style != style) {
                style = t.style;
                // Works on a copy, since setPixelSize discards the point size that the next use of
                // this style needs. A 7 point font becomes 7 / 72 * 1200 = 116.67, cut to 116
                // dots.
                QFont f = fonts[std::size_t(style)];
                f.setPixelSize(std::max(1, int(f.pointSizeF() * 25.4 / 72.0 * s)));
                painter.setFont(f);
            }
            // Only the top left corner matters: the box is made huge so that no text is wrapped or
            // clipped.
            painter.drawText(QRectF(t.pos.x() * s, t.pos.y() * s, 1e5, 1e5), Qt::AlignLeft | Qt::AlignTop, t.text);
        }
    }
    // Ending the painter completes the PDF, so that work is counted before the clock is read.
    painter.end();
    return seconds(clock);
}

} // namespace

int main(int argc, char **argv)
{
    // Lets the program run without a display. The platform is chosen when QGuiApplication is
    // constructed, so this must come first; a value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 44000;
    const QString out = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::temp().filePath("r20-bench-engine.pdf");
    const QString floorOut = QDir::temp().filePath("r20-bench-engine-floor.pdf");

    auto rowsPipe = makeRows(rows);
    Report report;
    defineReport(report);
    // The report gets a bare pointer while rowsPipe keeps ownership. Being declared before the
    // report, rowsPipe is destroyed after it.
    report.bindPipeline(QStringLiteral("Linhas"), rowsPipe.get());

    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
    try {
        double firstPage = 1e9, total = 1e9, floor = 1e9;
        int pages = 0;
        std::size_t kept = 0;
        for (int round = 0; round < rounds; ++round) {
            QElapsedTimer clock;
            clock.start();
            ReportDocument doc(&report);
            doc.start();
            QPdfWriter writer(out);
            writer.setResolution(1200);
            writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
            QPainter painter(&writer);
            // Layout and drawing take turns, so the first page's time covers start, the layout
            // needed for that page and its drawing. The loop ends when there is no page i.
            for (int i = 0; doc.ensurePage(i); ++i) {
                if (i > 0)
                    writer.newPage();
                render(*doc.page(i), painter, QRectF(0, 0, 210 * 1200 / 25.4, 297 * 1200 / 25.4));
                if (i == 0)
                    firstPage = std::min(firstPage, seconds(clock));
            }
            painter.end();
            total = std::min(total, seconds(clock));

            pages = doc.pageCount();
            // Reset in each round, so the printed figure describes one document and not the sum of
            // the rounds.
            kept = 0;
            for (int i = 0; i < doc.pageCount(); ++i)
                kept += doc.page(i)->keptBytes();
            floor = std::min(floor, drawFloor(doc, floorOut));
        }
        rusage ru{};
        // The peak covers the whole process, with the rows and the floor's drawing included. Linux
        // reports it in kilobytes, hence the division by 1024.
        getrusage(RUSAGE_SELF, &ru);
        std::printf("pages=%d first_page_s=%.3f total_s=%.3f floor_s=%.3f ratio=%.2f peak_rss_mb=%.0f "
                    "kept_bytes_per_page=%zu\n",
                    pages, firstPage, total, floor, total / floor, ru.ru_maxrss / 1024.0,
                    kept / std::size_t(std::max(1, pages)));
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    return 0;
}
