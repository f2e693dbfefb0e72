// What a person reads on the printed page: no text over another, none past
// the printable width or out of its object's box, dates as dd/mm/yyyy and
// weights in the Brazilian form, for every variant of the report over a demo
// plant that runs past page 100; and the PDF says the same as the layout.

#include "core/format_settings.h"
#include "engine/document.h"
#include "engine/model.h"
#include "engine/page.h"
#include "engine/text_p.h"
#include "engine/value_format.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/plantdb.h"
#include "report/output_formats.h"
#include "report/r20_report.h"
#include "report/report_output.h"

#include "report/pdf_text.h"
#include "app.h"
#include "plant.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iostream>

using namespace r20;
using namespace r20::report;
using engine::Align;
using engine::ObjectKind;
using engine::PrintObject;

namespace {

constexpr double kMargin = 12.7;
constexpr double kPrintableWidth = 184.6;
constexpr double kEps = 0.01; // mm

// Every object that prints text, through regions and sub-reports.
void textObjects(const engine::ObjectContainer &c, std::vector<const PrintObject *> &out)
{
    for (const auto &o : c.objects()) {
        switch (o->kind) {
        case ObjectKind::Label:
        case ObjectKind::DataText:
        case ObjectKind::DataMemo:
        case ObjectKind::Sum:
        case ObjectKind::SystemVariable: out.push_back(o.get()); break;
        case ObjectKind::Region: textObjects(*o, out); break;
        case ObjectKind::SubReport:
            for (const engine::Band *b : o->subReport()->bands())
                textObjects(*b, out);
            break;
        default: break;
        }
    }
}

std::vector<const PrintObject *> textObjects(const engine::Report &r)
{
    std::vector<const PrintObject *> out;
    for (const engine::Band *b : r.bands()) // group bands included
        textObjects(*b, out);
    return out;
}

// The horizontal room, in mm from the paper's left edge, that an object's text
// may take: its box when fixed, else its box grown away from its alignment edge
// up to the band's edge. Every band and sub-report of this report starts at x 0.
std::pair<double, double> room(const PrintObject &o)
{
    const double left = kMargin + o.rect.left, right = left + o.rect.width;
    const bool fixed = !o.autoSize && (o.kind == ObjectKind::Label || o.kind == ObjectKind::DataText ||
                                       o.kind == ObjectKind::DataMemo);
    if (fixed)
        return {left, right};
    if (o.align == Align::Left)
        return {left, kMargin + kPrintableWidth};
    if (o.align == Align::Right)
        return {kMargin, right};
    return {kMargin, kMargin + kPrintableWidth};
}

struct Problems {
    QStringList list;
    int dates = 0;   // texts holding a date, all dd/mm/yyyy
    int weights = 0; // texts that are a weight with three decimals
    int orphanHeaders = 0; // pages whose last line is a header
    int onlyTotals = 0;    // pages whose rows are all totals
    int marked = 0;        // values printed cut, with the mark
    void add(int page, const QString &what)
    {
        if (list.size() < 20)
            list << QStringLiteral("page %1: %2").arg(page).arg(what);
    }
};

// Checks one laid-out (or rendered) page: `texts` are boxes in mm from the paper's corner.
void checkTexts(int page, const std::vector<std::pair<QString, QRectF>> &texts,
                const std::vector<std::pair<double, double>> &rooms, Problems &p)
{
    static const QRegularExpression isoDate(QStringLiteral("\\d{4}-\\d{2}-\\d{2}|\\d{2}:\\d{2}:\\d{2}"));
    static const QRegularExpression anyDate(QStringLiteral("\\b\\d{1,4}/\\d{1,2}/\\d{1,4}\\b"));
    static const QRegularExpression brDate(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
    static const QRegularExpression usNumber(QStringLiteral("^-?\\d{1,3}(,\\d{3})+\\.\\d+$"));
    static const QRegularExpression brWeight(QStringLiteral("^-?\\d{1,3}(\\.\\d{3})*,\\d{3}$"));
    for (std::size_t a = 0; a < texts.size(); ++a) {
        const auto &[text, box] = texts[a];
        if (box.left() < kMargin - kEps || box.right() > kMargin + kPrintableWidth + kEps)
            p.add(page, QStringLiteral("'%1' [%2, %3] leaves the printable width").arg(text).arg(box.left()).arg(box.right()));
        if (!rooms.empty() && std::none_of(rooms.begin(), rooms.end(), [&](const auto &r) {
                return box.left() >= r.first - kEps && box.right() <= r.second + kEps;
            }))
            p.add(page, QStringLiteral("'%1' [%2, %3] is in no object's box").arg(text).arg(box.left()).arg(box.right()));
        if (text.contains(isoDate))
            p.add(page, QStringLiteral("'%1' is a database date").arg(text));
        for (auto it = anyDate.globalMatch(text); it.hasNext();) {
            const QString d = it.next().captured(0);
            ++p.dates;
            if (!brDate.match(d).hasMatch())
                p.add(page, QStringLiteral("'%1' is not dd/mm/yyyy").arg(text));
        }
        for (const QString &word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            if (usNumber.match(word).hasMatch())
                p.add(page, QStringLiteral("'%1' is a number in US form").arg(text));
            if (brWeight.match(word).hasMatch())
                ++p.weights;
        }
        for (std::size_t b = a + 1; b < texts.size(); ++b) {
            const QRectF over = box.intersected(texts[b].second);
            if (over.width() > kEps && over.height() > kEps)
                p.add(page, QStringLiteral("'%1' overlaps '%2'").arg(text, texts[b].first));
        }
    }
}

// How a page's body reads to an inspector: its lines, top to bottom, each a
// header (a group's heading, the column headings, the entries' title bar),
// a total, or a row.
enum class LineKind { Header, Total, Row };

struct PageLines {
    std::vector<LineKind> lines;
    bool orphanHeader() const { return !lines.empty() && lines.back() == LineKind::Header; }
    bool onlyTotals() const
    {
        return std::any_of(lines.begin(), lines.end(), [](LineKind k) { return k == LineKind::Total; })
               && std::none_of(lines.begin(), lines.end(), [](LineKind k) { return k == LineKind::Row; });
    }
};

constexpr double kFooterTop = 297.0 - kMargin - 24.08;

PageLines bodyLines(const engine::Page &page)
{
    const auto texts = page.placedTexts();
    // The page header ends with the inspection line ("Serviço de Inspeção Federal - SIF ...").
    double bodyTop = kMargin;
    for (const auto &t : texts) {
        if (t.text.startsWith(QStringLiteral("Serviço de Inspeção Federal")))
            bodyTop = std::max(bodyTop, t.box.bottom());
    }
    std::vector<const engine::Page::PlacedText *> body;
    for (const auto &t : texts) {
        if (t.box.top() >= bodyTop - kEps && t.box.bottom() <= kFooterTop + kEps)
            body.push_back(&t);
    }
    std::sort(body.begin(), body.end(), [](const auto *a, const auto *b) { return a->box.top() < b->box.top(); });
    static const QRegularExpression number(QStringLiteral("^-?[\\d.,]+$"));
    PageLines out;
    for (std::size_t i = 0; i < body.size();) {
        std::size_t j = i;
        QStringList words;
        bool allBoldNumbers = true, allBoldItalic = true;
        while (j < body.size() && body[j]->box.top() < body[i]->box.top() + 0.6) {
            const engine::FontSpec &f = page.resources->styles[std::size_t(body[j]->style)].font;
            words << body[j]->text;
            allBoldNumbers = allBoldNumbers && f.bold && !f.italic && number.match(body[j]->text).hasMatch();
            allBoldItalic = allBoldItalic && f.bold && f.italic;
            ++j;
        }
        const QString line = words.join(QLatin1Char(' '));
        LineKind kind = LineKind::Row;
        if (words.contains(QStringLiteral("TOTAL")) || words.contains(QStringLiteral("TOTAL DO DESTINO:"))
            || words.contains(QStringLiteral("TOTAL GERAL")) || allBoldNumbers)
            kind = LineKind::Total;
        else if (words.contains(QStringLiteral("Lote EUA:")) || allBoldItalic)
            kind = LineKind::Header; // "Lote EUA:", a habilitação, the headings, the entries' title bar
        out.lines.push_back(kind);
        i = j;
    }
    return out;
}

std::vector<std::pair<QString, QRectF>> layoutTexts(const engine::Page &page)
{
    std::vector<std::pair<QString, QRectF>> out;
    for (const auto &t : page.placedTexts())
        out.emplace_back(t.text, t.box);
    return out;
}

// The fixed-width labels of the definition hold their captions (a fixed box
// cuts what does not fit, and a heading must not lose letters).
TEST(ReportDefinition, FixedLabelsHoldTheirCaptions)
{
    test::app();
    auto shaper = engine::TextShaper(std::make_shared<engine::PageResources>());
    test::Plant plant{{.rows = test::PlantRows::Report}};
    test::Session session(plant.path);
    R20Report report(session.connection());
    int fixed = 0;
    for (const PrintObject *o : textObjects(report.ppRelatorio())) {
        if (o->kind != ObjectKind::Label || o->autoSize)
            continue;
        ++fixed;
        engine::ShapedText shaped;
        shaper.shape(o->caption, shaper.style(o->font), shaped);
        EXPECT_LE(shaped.width, o->rect.width + kEps) << o->name.toStdString() << " '" << o->caption.toStdString() << "'";
    }
    EXPECT_GT(fixed, 10);
}

// One demo plant for the suite, with a fixed last day so that pages repeat.
class Legibility : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        test::app();
        dir = new QTemporaryDir;
        path = dir->filePath(QStringLiteral("demo.plant"));
        plantdb::PlantAccess access{QString::fromLatin1(test::kUser), QString::fromLatin1(test::kPassword),
                                    QString::fromLatin1(test::kRolePassword), plantdb::HashCost::Minimal, std::nullopt};
        plantdb::createDemoPlantFile(path, access, {1, 4, kLastDay});
        // Long values: some items keep a traceability code of another
        // labelling system 32 characters long, and one habilitação has a long name.
        db::sqlite::Database db(path, db::sqlite::Database::Mode::ReadWrite);
        db.exec(QStringLiteral("UPDATE \"VANDO_PCP.ITEM_TABELA_PCP\" SET RASTREABILIDADE = '%1' "
                               "WHERE ID_ITEM_TABELA_PCP % 7 = 0;"
                               "UPDATE \"VANDO_PEC.DESTINO_ABATE\" SET DESCRICAO = '%2' WHERE SIGLA = 'CHL'")
                    .arg(QString::fromLatin1(kLongCode), QStringLiteral("HABILITAÇÃO CHILE - SERVIÇO AGRÍCOLA E PECUÁRIO - SAG - LISTA GERAL DE ESTABELECIMENTOS")));
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        FormatSettings::setCurrent(FormatSettings::fromLocale(QLocale(QLocale::Portuguese, QLocale::Brazil)));
        session = std::make_unique<test::Session>(path);
        report = std::make_unique<R20Report>(session->connection());
        report->setLogoSource([] { return std::optional<QImage>(); });
    }
    void TearDown() override
    {
        report.reset();
        session.reset();
    }

    FilterChoices allDays() const
    {
        FilterChoices c;
        c.dataInicio = kLastDay.addDays(-60);
        c.dataFim = kLastDay;
        c.dataAbateInicio = kLastDay.addDays(-70);
        c.dataAbateFim = kLastDay;
        return c;
    }
    // The deboning orders of the plant, in order.
    QStringList orders() const
    {
        db::Query q(session->connection());
        q.setSql(QStringLiteral("SELECT T.ID_TABELA_PCP FROM VANDO_PCP.TABELA_PCP T, VANDO_PCP.LINHA_PRODUCAO L "
                                "WHERE T.ID_LINHA_PRODUCAO = L.ID_LINHA_PRODUCAO AND L.TIPO_PROCESSO = 'D' "
                                "AND T.ORIGEM = 'P' ORDER BY 1"));
        const db::DataSet ds = q.open();
        QStringList out;
        for (int r = 0; r < ds.rowCount(); ++r)
            out << QString::number(ds.valueAt(r, 0).toInt64());
        return out;
    }

    // Lays out the report for `choices` page by page and checks every page:
    // the texts, the lines at a page's foot, and that every value of the
    // product rows printed whole or with the mark.
    int checkLayout(const FilterChoices &choices, Problems &p)
    {
        report->prepare(choices);
        std::vector<std::pair<double, double>> rooms;
        engine::ReportDocument doc(&report->ppRelatorio());
        doc.start();
        for (const PrintObject *o : textObjects(report->ppRelatorio()))
            rooms.push_back(room(*o));
        QSet<QString> printed;
        QStringList marked;
        int pages = 0;
        for (int i = 0; doc.ensurePage(i); ++i) {
            const engine::Page &page = *doc.page(i);
            checkTexts(i + 1, layoutTexts(page), rooms, p);
            const PageLines lines = bodyLines(page);
            if (lines.orphanHeader()) {
                ++p.orphanHeaders;
                p.add(i + 1, QStringLiteral("a header is the last line of the page"));
            }
            if (lines.onlyTotals()) {
                ++p.onlyTotals;
                p.add(i + 1, QStringLiteral("the page holds only totals"));
            }
            for (const auto &t : page.placedTexts()) {
                printed.insert(t.text);
                if (t.text.endsWith(QChar(0x2026)))
                    marked << t.text.chopped(1);
            }
            ++pages;
        }
        p.marked += int(marked.size());
        // Every value of a fixed box of the product rows: whole, or what fits and the mark.
        engine::ValueFormatter format(FormatSettings::current());
        const db::DataSet &rows = report->cds_Relatorio;
        for (const auto &o : report->ppRelatorio().detail().objects()) {
            if (o->kind != ObjectKind::DataText || o->autoSize)
                continue;
            const int f = rows.fieldIndex(o->field);
            for (int r = 0; r < rows.rowCount(); ++r) {
                const QString value = format.value(rows.valueAt(r, f), o->displayFormat);
                if (value.isEmpty() || printed.contains(value))
                    continue;
                if (!std::any_of(marked.begin(), marked.end(), [&](const QString &m) { return !m.isEmpty() && value.startsWith(m); }))
                    p.add(0, QStringLiteral("%1 '%2' printed neither whole nor marked").arg(o->field, value));
            }
        }
        return pages;
    }

    static constexpr char kLongCode[] = "LT2026-ABCDEFGH-0123456789-XYZWV";
    static inline const QDate kLastDay{2026, 12, 11};
    static inline QTemporaryDir *dir = nullptr;
    static inline QString path;
    std::unique_ptr<test::Session> session;
    std::unique_ptr<R20Report> report;
};

TEST_F(Legibility, EveryVariantPrintsLegibly)
{
    const QStringList typed = orders();
    ASSERT_GE(typed.size(), 30);
    // Forty typed orders: 36 of the plant's, then numbers that match none.
    QStringList forty = typed.mid(0, 36);
    for (int n = 0; forty.size() < 40; ++n)
        forty << QString::number(900000 + n);

    struct Case {
        const char *name;
        std::function<void(FilterChoices &)> set;
        int minPages;
    } cases[] = {
        {"default, every order of the plant", [](FilterChoices &) {}, 101},
        {"entries grouped by habilitação", [](FilterChoices &c) { c.totalizarPorHabilitacao = true; }, 30},
        {"US lots", [](FilterChoices &c) { c.quebraLoteEUA = true; }, 30},
        {"no signatures", [](FilterChoices &c) { c.assinaturas = false; }, 30},
        {"slaughter dates",
         [](FilterChoices &c) {
             c.filtrarDataAbate = true;
             c.filtrarDataProducao = false;
         },
         30},
        {"destinations",
         [](FilterChoices &c) { c.destinos = QStringLiteral("UE\nCHI\nEUA"); },
         30},
        {"a product",
         [](FilterChoices &c) {
             c.produto = 1001;
             c.produtoTexto = QStringLiteral("1001");
             c.txtProduto = QStringLiteral("PICANHA");
         },
         1},
        {"forty typed orders", [&](FilterChoices &c) { c.ordensProducao = forty.join(QLatin1Char('\n')); }, 30},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.name);
        FilterChoices c = allDays();
        k.set(c);
        Problems p;
        const int pages = checkLayout(c, p);
        std::cout << "[          ] " << k.name << ": " << pages << " pages, " << p.orphanHeaders << " ending with a header, "
                  << p.onlyTotals << " with only totals, " << p.marked << " values cut with the mark\n";
        EXPECT_GE(pages, k.minPages);
        EXPECT_TRUE(p.list.isEmpty()) << qPrintable(p.list.join(QLatin1Char('\n')));
        EXPECT_EQ(p.orphanHeaders, 0);
        EXPECT_EQ(p.onlyTotals, 0);
        EXPECT_GT(p.dates, 0);
        EXPECT_GT(p.weights, 0);
    }
}

// The demo's longest preservation prints whole under its heading; the long
// traceability code prints whole or with the mark, never cut unseen.
TEST_F(Legibility, LongValuesPrintWholeOrMarked)
{
    FilterChoices c = allDays();
    report->prepare(c);
    engine::ReportDocument doc(&report->ppRelatorio());
    doc.start();
    doc.generateAll();
    int vacuo = 0, longCodes = 0;
    const QString code = QString::fromLatin1(kLongCode);
    for (int i = 0; i < doc.pageCount(); ++i) {
        for (const auto &t : doc.page(i)->placedTexts()) {
            if (t.text == QStringLiteral("MATURADO A VÁCUO")) {
                ++vacuo;
                EXPECT_LE(t.box.right(), kMargin + 138.64 + 17.46 + kEps);
            }
            if (t.text == code || (t.text.endsWith(QChar(0x2026)) && code.startsWith(t.text.chopped(1)) && t.text.size() > 10)) {
                ++longCodes;
                EXPECT_GE(t.box.left(), kMargin + 59.80 - kEps);
                EXPECT_LE(t.box.right(), kMargin + 59.80 + 26.46 + kEps);
            }
            EXPECT_FALSE(code.startsWith(t.text) && t.text.size() > 10 && t.text != code) << "cut unseen: " << qPrintable(t.text);
        }
    }
    EXPECT_GT(vacuo, 0);
    EXPECT_GT(longCodes, 0);
}

// 1,500 typed orders: the header lists what fits in four lines and ends with
// "… e mais N"; it stays above the footer, whose signatures and "Pag.:" print clear.
TEST_F(Legibility, AThousandOrdersKeepTheHeaderAboveTheFooter)
{
    FilterChoices c = allDays();
    QStringList typed = orders();
    for (int n = 0; typed.size() < 1500; ++n)
        typed << QString::number(800000 + n);
    c.ordensProducao = typed.join(QLatin1Char('\n'));
    c.lblOrdemProducao.clear();
    report->prepare(c);
    engine::ReportDocument doc(&report->ppRelatorio());
    doc.start();
    ASSERT_TRUE(doc.ensurePage(0));
    const engine::Page &page = *doc.page(0);
    Problems p;
    checkTexts(1, layoutTexts(page), {}, p);
    EXPECT_TRUE(p.list.isEmpty()) << qPrintable(p.list.join(QLatin1Char('\n')));
    QStringList caption;
    double headerBottom = 0;
    for (const auto &t : page.placedTexts()) {
        if (t.text.startsWith(QStringLiteral("Serviço de Inspeção Federal")))
            headerBottom = t.box.bottom();
        if (std::abs(t.box.left() - (kMargin + 4.23)) < kEps)
            caption << t.text;
    }
    EXPECT_GT(headerBottom, 0);
    EXPECT_LT(headerBottom, kFooterTop);
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_LE(caption.size(), kLinhasLegenda) << qPrintable(caption.join(QLatin1Char('|')));
    const QString text = caption.join(QLatin1Char(' '));
    static const QRegularExpression tail(QStringLiteral("\u2026 e mais (\\d+)$"));
    const QRegularExpressionMatch m = tail.match(text);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(text);
    const QString shown = text.mid(QStringLiteral("Ordem Produção: ").size()).section(QChar(0x2026), 0, 0).trimmed();
    EXPECT_EQ(shown.split(QStringLiteral(", ")).size() + m.captured(1).toInt(), 1500) << qPrintable(text);
    EXPECT_TRUE(typed.join(QStringLiteral(", ")).startsWith(shown)) << qPrintable(shown);
}

// The PDF's words lie where the layout put its texts, and pass the same checks.
TEST_F(Legibility, ThePdfSaysWhatTheLayoutSays)
{
    FilterChoices c = allDays();
    QStringList typed = orders();
    ASSERT_GE(typed.size(), 4);
    c.ordensProducao = typed.mid(0, 40).join(QLatin1Char('\n'));
    c.destinos = QStringLiteral("UE\nCHI\nEUA");
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("r20.pdf"));
    const RunFigures figures = writeReport(*report, c, pdf, outputFormat(u"pdf"));
    ASSERT_GT(figures.pages, 1);

    report->prepare(c);
    engine::ReportDocument doc(&report->ppRelatorio());
    doc.start();
    doc.generateAll();
    ASSERT_EQ(doc.pageCount(), figures.pages);

    const std::vector<test::PdfWord> words = test::pdfWords(pdf);
    Problems p;
    int matched = 0;
    for (int page = 1; page <= figures.pages; ++page) {
        std::vector<std::pair<QString, QRectF>> pdfTexts;
        for (const auto &w : words)
            if (w.page == page)
                pdfTexts.emplace_back(w.text, QRectF(QPointF(w.left, w.top), QPointF(w.right, w.bottom)));
        // pdftotext's glyph boxes are the font's full em height: compare columns only.
        const auto laid = layoutTexts(*doc.page(page - 1));
        for (const auto &[text, box] : pdfTexts) {
            const bool found = std::any_of(laid.begin(), laid.end(), [&](const auto &l) {
                return l.first.contains(text) && box.left() >= l.second.left() - 0.3 && box.right() <= l.second.right() + 0.3 &&
                       std::abs(box.center().y() - l.second.center().y()) < 1.0;
            });
            if (found)
                ++matched;
            else
                p.add(page, QStringLiteral("PDF word '%1' at [%2, %3] is not where the layout put it")
                                .arg(text).arg(box.left()).arg(box.top()));
        }
        // Words of one text may abut; words of different texts must not overlap.
        std::vector<std::pair<QString, QRectF>> shrunk;
        for (const auto &[text, box] : pdfTexts)
            shrunk.emplace_back(text, box.adjusted(0.05, box.height() * 0.2, -0.05, -box.height() * 0.2));
        checkTexts(page, shrunk, {}, p);
    }
    EXPECT_TRUE(p.list.isEmpty()) << qPrintable(p.list.join(QLatin1Char('\n')));
    EXPECT_GT(matched, 100);
}

} // namespace
