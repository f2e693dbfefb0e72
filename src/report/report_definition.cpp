/*
 * Builds the printed layout of the report as a tree of bands, groups and print objects, with
 * positions in millimetres; it reads no data itself. buildRelatorio creates the report and hands
 * its bands to one helper each: the page header, the nested groups, the detail row and the page
 * footer. The group helper in turn fills the production-order header, which holds two alternative
 * sub-reports and the column headings. Objects are tied to data only by field and pipeline names,
 * and to each other by object names, so renaming one means changing every place that mentions it.
 * Column positions are repeated across headings, rows and totals and must be moved together.
 */
#include "report/report_definition.h"

namespace r20::report {

using engine::Align;
using engine::Band;
using engine::FontSpec;
using engine::Group;
using engine::PrintObject;
using engine::RectMm;
using engine::Report;

namespace {

// Every text in the layout gets its font here, so the family is Arial throughout and call sites
// state only size and style. The two flags are positional, bold before italic: font(9, false,
// true) is italic but not bold.
FontSpec font(double size, bool bold = false, bool italic = false)
{
    FontSpec f;
    f.family = QStringLiteral("Arial");
    f.pointSize = size;
    f.bold = bold;
    f.italic = italic;
    return f;
}

// Both patterns group thousands and keep at least one integer digit, so zero prints as 0 rather
// than blank. The part after the semicolon applies to negative values. kInteiro serves piece and
// volume counts; kPeso shows three decimals even for a round weight, so 12.5 carries the decimals
// 500.
constexpr auto kInteiro = "#,0;-#,0";
constexpr auto kPeso = "#,0.000;-#,0.000";
// Fill of the heading bars and of the destination total; the other grey fills only the box behind
// the report code.
const QColor kCinzaBarra(239, 239, 239);
const QColor kCinzaCodigo(238, 238, 238);

// Latin-1 is enough because the patterns passed in are plain ASCII.
QString fmt(const char *f) { return QString::fromLatin1(f); }

// A fixed-width label (labels are auto-size unless the layout says otherwise).
PrintObject &fixedLabel(engine::ObjectContainer &c, const QString &name, const QString &caption, RectMm rect, FontSpec f,
                        Align align)
{
    // The final false switches auto-sizing off: the box keeps the width given, and the alignment
    // works against its edges, which is what holds a heading over its column.
    return c.addLabel(name, caption, rect, f, align, false);
}

// Rectangles are left, top, width and height, so ppDBText6 ends at 53.45 + 131.15 = 184.60. The
// six filter captions are stacked without a gap: ppLabel24 starts at 23.28, about where ppLabel20
// ends (19.32 + 3.97). A caption that wraps would therefore print over the next one without the
// shift chain set up at the end.
void pageHeader(Band &b)
{
    b.name = QStringLiteral("ppHeaderBand1");
    b.height = 49.21;
    // The height above is only the one for single-line captions; the band has to be able to grow
    // when the chain below pushes its last object down.
    b.dynamicHeight = true;
    const FontSpec filtro = font(9, false, true);
    b.addImage(QStringLiteral("ppImage1"), {2.12, 2.12, 47.89, 16.14}, engine::ImageScaling::Stretch);
    // Right edges at the printable width (184.60 mm), not past it.
    b.addDataText(QStringLiteral("ppDBText6"), QStringLiteral("PROCESSO"), {53.45, 3.44, 131.15, 5.84}, font(14, true),
                  Align::Right);
    b.addLine(QStringLiteral("ppLine4"), {0.00, 18.79, 184.60, 0.27});
    // The captions given here are starting texts. Their left edges differ so that the six texts
    // all end near 30 mm, for example 7.41 + 22.49 = 29.90 and 16.93 + 12.96 = 29.89.
    b.addLabel(QStringLiteral("ppLabel20"), QStringLiteral("Linha de Produção:"), {2.12, 19.32, 28.31, 3.97}, filtro);
    b.addLabel(QStringLiteral("ppLabel24"), QStringLiteral("Data Produção:"), {7.41, 23.28, 22.49, 3.97}, filtro);
    b.addLabel(QStringLiteral("ppLabel16"), QStringLiteral("Ordem Produção:"), {4.23, 27.25, 25.66, 3.97}, filtro);
    b.addLabel(QStringLiteral("pplbldestino"), QStringLiteral("Destino: "), {16.93, 31.22, 12.70, 3.97}, filtro);
    b.addLabel(QStringLiteral("pplblTipoPeca"), QStringLiteral("Tipo Peça: "), {13.76, 35.19, 16.14, 3.97}, filtro);
    b.addShape(QStringLiteral("ppShape31"), {174.36, 37.04, 10.58, 6.35}, kCinzaCodigo);
    b.addLabel(QStringLiteral("ppLabel25"), QStringLiteral("R20"), {175.68, 37.84, 7.11, 4.66}, font(11, true), Align::Right);
    b.addLabel(QStringLiteral("ppLblProduto"), QStringLiteral("Produto: "), {16.93, 39.16, 12.96, 3.97}, filtro);
    b.addLine(QStringLiteral("ppLine12"), {0.00, 43.92, 185.21, 0.27});
    b.addDataText(QStringLiteral("ppDBText13"), QStringLiteral("SIF"), {0.27, 46.04, 183.36, 2.91}, font(8, false, true));

    // A filter caption too long for one line wraps and grows downwards (a list of
    // typed orders can be); what stands below it moves down with it, the report
    // code's box beside the last two captions included, and the band grows.
    const char *const chain[][2] = {
        {"ppLabel24", "ppLabel20"},    {"ppLabel16", "ppLabel24"},     {"pplbldestino", "ppLabel16"},
        {"pplblTipoPeca", "pplbldestino"}, {"ppShape31", "pplbldestino"}, {"ppLabel25", "ppShape31"},
        {"ppLblProduto", "pplblTipoPeca"}, {"ppLine12", "ppLblProduto"}, {"ppDBText13", "ppLine12"},
    };
    // Each pair is an object and the one it follows. Both must have been added to the band before
    // this loop, since the result of findObject is dereferenced at once. The code's box follows
    // pplbldestino, not pplblTipoPeca, because it stands beside the last two captions: a longer
    // destination list moves it, a longer cut-type list does not. ppLabel25 follows the box so
    // that the text stays inside it.
    for (const auto &[object, anchor] : chain)
        b.findObject(QString::fromLatin1(object))->shiftRelativeTo = QString::fromLatin1(anchor);
}

// The product row. Its columns have their headings in ppRegion1 and their totals in the footers of
// ppGroup1 and ppGroup5, so a column that moves here must move in those three places as well.
void detail(Band &b)
{
    b.name = QStringLiteral("ppDetailBand1");
    b.height = 4.23;
    // Needed by the two stretching memos: a long product description or destination wraps within
    // its column and the row becomes taller, instead of the text running into the next column.
    b.dynamicHeight = true;
    const FontSpec f = font(7);
    b.addDataText(QStringLiteral("ppDBText25"), QStringLiteral("CODIGO_PRODUTO"), {0.53, 0.00, 11.38, 3.17}, f, Align::Right);
    b.addMemo(QStringLiteral("ppDBMemoDescProduto"), QStringLiteral("DESCRICAO_PRODUTO"), {12.70, 0.00, 46.83, 3.17}, f)
        .stretch = true;
    b.addDataText(QStringLiteral("ppDBText12"), QStringLiteral("CODIGO_RASTREABILIDADE"), {59.80, 0.00, 26.46, 3.44}, f,
                  Align::Centre);
    b.addDataText(QStringLiteral("ppDBText5"), QStringLiteral("QUANTIDADE"), {86.78, 0.00, 7.14, 3.17}, f, Align::Right,
                  fmt(kInteiro));
    b.addDataText(QStringLiteral("ppDBText8"), QStringLiteral("VOLUME"), {94.72, 0.00, 13.76, 3.17}, f, Align::Right,
                  fmt(kInteiro));
    b.addDataText(QStringLiteral("ppDBText9"), QStringLiteral("PESO"), {109.01, 0.00, 14.55, 3.17}, f, Align::Right,
                  fmt(kPeso));
    b.addDataText(QStringLiteral("ppDBText11"), QStringLiteral("OP"), {123.83, 0.00, 14.02, 2.91}, f, Align::Right);
    b.addDataText(QStringLiteral("ppDBText29"), QStringLiteral("CONSERVACAO"), {138.64, 0.00, 17.46, 3.17}, f);
    b.addMemo(QStringLiteral("ppdbMemoDestino"), QStringLiteral("DESTINO"), {156.37, 0.00, 28.57, 3.17}, f).stretch = true;
}

// The space above 13.23 mm is left free for signing; the signature captions start at the same
// height as their lines. The bottom strip with user, date and page number begins at 19.32 mm.
void pageFooter(Band &b)
{
    b.name = QStringLiteral("ppFooterBand1");
    b.height = 24.08;
    const FontSpec assinatura = font(8, false, true);
    const FontSpec f = font(9);
    b.addLine(QStringLiteral("ppLineAssinatura1"), {0.00, 13.23, 56.89, 0.27});
    b.addLabel(QStringLiteral("ppLabelAssinatura1"), QStringLiteral("Inspetor da Rastreabilidade"), {10.05, 13.23, 36.78, 3.17},
               assinatura, Align::Centre);
    b.addLine(QStringLiteral("ppLineAssinatura2"), {125.41, 13.23, 56.89, 0.27});
    b.addLabel(QStringLiteral("ppLabelAssinatura2"), QStringLiteral("Supervisor da Rastreabilidade"),
               {134.14, 13.23, 39.16, 3.17}, assinatura, Align::Centre);
    b.addLine(QStringLiteral("ppLine6"), {0.00, 19.32, 185.21, 1.06});
    b.addLabel(QStringLiteral("ppLabel21"), QStringLiteral("BRIVELLO Software"), {0.00, 19.82, 29.63, 3.73}, f);
    fixedLabel(b, QStringLiteral("ppNomeUsuario"), QStringLiteral("Usuario:"), {64.29, 19.84, 13.49, 3.70}, f, Align::Right);
    // Auto-sizing lets a long user name pass the 25.65 mm box; it has 131.23 - 79.38 = 51.85 mm
    // before it reaches the next label.
    b.addDataText(QStringLiteral("ppDBText10"), QStringLiteral("NOME_USUARIO"), {79.38, 19.84, 25.65, 3.60}, f).autoSize = true;
    b.addLabel(QStringLiteral("ppLabelEmissao"), QStringLiteral("Emissão:"), {131.23, 19.84, 13.23, 3.70}, f);
    // The date comes from the engine's current date, not from a field of the data.
    b.addSystemVariable(QStringLiteral("ppSystemVariableEmissao"), engine::SystemVariableKind::CurrentDate,
                        {144.99, 19.84, 14.29, 3.70}, f);
    // The page number keeps its right edge at 180.97 mm; its box and "Pag.:" stand
    // far enough to the left for five digits (99999 pages) without touching.
    b.addLabel(QStringLiteral("ppLabel23"), QStringLiteral("Pag.:"), {164.24, 19.84, 7.41, 3.70}, f);
    b.addSystemVariable(QStringLiteral("ppSystemVariable2"), engine::SystemVariableKind::PageNumber,
                        {172.00, 19.84, 8.97, 3.70}, f, Align::Right);
}

// Entries listed one line per description, with a grand total.
void subReportEntradas(Report &r)
{
    // The title prints once at the head of the sub-report, so these headings appear once above the
    // order's entries. The grey shape is as tall as the band and is added first, with the labels
    // laid over it.
    Band &title = r.title();
    title.name = QStringLiteral("ppTitleBand1");
    title.height = 8.73;
    const FontSpec h = font(8, true, true);
    title.addShape(QStringLiteral("ppShape1"), {0.27, 0.00, 184.60, 8.73}, kCinzaBarra);
    title.addLabel(QStringLiteral("ppLabel12"), QStringLiteral("Entradas"), {0.27, 3.97, 33.87, 3.44}, h);
    title.addLabel(QStringLiteral("ppLabel18"), QStringLiteral("O.P."), {44.70, 3.97, 6.09, 3.44}, h, Align::Right);
    title.addLabel(QStringLiteral("ppLabel7"), QStringLiteral("Rastreabilidade"), {52.37, 3.97, 25.40, 3.30}, h);
    title.addLabel(QStringLiteral("ppLabel8"), QStringLiteral("Certificado"), {79.09, 3.97, 33.61, 3.70}, h);
    title.addLabel(QStringLiteral("ppLabel9"), QStringLiteral("Data Abate"), {113.77, 3.97, 16.40, 3.44}, h);
    fixedLabel(title, QStringLiteral("ppLabel14"), QStringLiteral("Embalagem"), {130.96, 3.97, 17.20, 3.44}, h, Align::Left);
    fixedLabel(title, QStringLiteral("ppLabel15"), QStringLiteral("Peças"), {148.95, 3.97, 9.26, 3.44}, h, Align::Right);
    fixedLabel(title, QStringLiteral("ppLabel17"), QStringLiteral("Peso"), {159.01, 3.97, 16.40, 3.44}, h, Align::Right);
    fixedLabel(title, QStringLiteral("ppLabel30"), QStringLiteral("SIF"), {177.01, 3.97, 7.59, 3.44}, h, Align::Right);

    Band &d = r.detail();
    d.name = QStringLiteral("ppDetailBand2");
    d.height = 4.23;
    d.dynamicHeight = true;
    const FontSpec f = font(8);
    // This memo and the certificate memo can both wrap; the band's dynamic height follows them.
    d.addMemo(QStringLiteral("ppDBMemoDescricaoMP"), QStringLiteral("DESCRICAO"), {0.27, 0.27, 36.77, 3.17}, font(8, true))
        .stretch = true;
    // When a wrapped row is split between two pages, the order number is printed again on the
    // continuation, so the remaining lines can still be attributed.
    d.addDataText(QStringLiteral("ppDBText19"), QStringLiteral("OP"), {38.34, 0.27, 12.44, 3.17}, f, Align::Right)
        .reprintOnContinue = true;
    d.addDataText(QStringLiteral("ppDBText7"), QStringLiteral("RASTREABILIDADE"), {52.37, 0.27, 25.66, 3.44}, f);
    d.addMemo(QStringLiteral("ppDBMemo1"), QStringLiteral("CERTIFICADO_SANITARIO"), {79.11, 0.27, 33.58, 3.41}, f).stretch = true;
    d.addDataText(QStringLiteral("ppDBText1"), QStringLiteral("DATA_ABATE"), {113.77, 0.27, 16.41, 3.44}, f);
    // This is the column headed "Embalagem": what it prints is DATA_PRODUCAO. The other sub-report
    // pairs the same heading and field.
    d.addDataText(QStringLiteral("ppDBText17"), QStringLiteral("DATA_PRODUCAO"), {130.96, 0.27, 16.67, 3.44}, f);
    d.addDataText(QStringLiteral("ppDBText14"), QStringLiteral("TOTAL"), {148.95, 0.27, 9.26, 3.44}, f, Align::Right,
                  fmt(kInteiro));
    d.addDataText(QStringLiteral("ppDBText18"), QStringLiteral("PESO"), {159.01, 0.27, 16.40, 3.44}, f, Align::Right, fmt(kPeso));
    d.addDataText(QStringLiteral("ppDBText15"), QStringLiteral("SIF"), {175.68, 0.27, 8.92, 3.44}, f, Align::Right);

    Band &s = r.summary();
    s.name = QStringLiteral("ppSummaryBand1");
    s.height = 5.82;
    s.addLine(QStringLiteral("ppLine1"), {0.00, 0.53, 184.60, 1.59});
    // No group is named, so the sum runs over all the rows of this sub-report. The weight sum
    // below has a wider box than its column to make room for larger figures, but the same right
    // edge: 157.68 + 17.73 and 159.01 + 16.40 are both 175.41.
    s.addSum(QStringLiteral("ppDBCalc11"), QStringLiteral("TOTAL"), {148.95, 2.38, 9.26, 4.50}, font(7, true), Align::Right,
             fmt(kInteiro));
    s.addSum(QStringLiteral("ppDBCalc12"), QStringLiteral("PESO"), {157.68, 2.38, 17.73, 4.50}, font(7, true), Align::Right,
             fmt(kPeso));
}

// Entries totalled per cut type and habilitação.
void subReportTotalPorHabilit(Report &r)
{
    // Same structure as the other sub-report, with its own column positions: a habilitação column
    // takes the place of the order number and certificate. The two layouts share no positions, so
    // a change in one is not carried over to the other.
    Band &title = r.title();
    title.name = QStringLiteral("ppTitleBand2");
    title.height = 7.67;
    const FontSpec h = font(8, true, true);
    title.addShape(QStringLiteral("ppShape3"), {0.00, 0.00, 184.60, 7.67}, kCinzaBarra);
    title.addLabel(QStringLiteral("ppLabel45"), QStringLiteral("Entradas"), {0.79, 3.17, 43.92, 3.44}, h);
    title.addLabel(QStringLiteral("ppLabel47"), QStringLiteral("Rastreabilidade"), {46.79, 3.17, 24.87, 3.30}, h);
    title.addLabel(QStringLiteral("ppLabel48"), QStringLiteral("Habilitação"), {76.96, 3.17, 17.46, 3.30}, h);
    title.addLabel(QStringLiteral("ppLabel49"), QStringLiteral("Data Abate"), {100.51, 3.17, 17.20, 3.44}, h);
    fixedLabel(title, QStringLiteral("ppLabel50"), QStringLiteral("Embalagem"), {123.54, 3.17, 17.20, 4.23}, h, Align::Left);
    fixedLabel(title, QStringLiteral("ppLabel51"), QStringLiteral("Peças"), {144.71, 3.17, 11.11, 3.44}, h, Align::Right);
    fixedLabel(title, QStringLiteral("ppLabel52"), QStringLiteral("Peso"), {157.15, 3.17, 15.35, 3.44}, h, Align::Right);
    fixedLabel(title, QStringLiteral("ppLabel29"), QStringLiteral("SIF"), {177.27, 3.17, 6.88, 3.44}, h, Align::Right);

    // A new group starts when DESCRICAO changes from one row to the next. The rows must therefore
    // arrive with equal descriptions together; otherwise one description would get several
    // subtotals.
    Group &g = r.addGroup(QStringLiteral("ppGroup2"), QStringLiteral("DESCRICAO"));
    // The rows of a description and their subtotal are kept on one page where possible, unlike the
    // groups of the main report.
    g.keepTogether = true;
    g.reprintHeader = false;
    g.header.name = QStringLiteral("ppGroupHeaderBand2");
    g.header.height = 0.27;
    g.footer.name = QStringLiteral("ppGroupFooterBand2");
    g.footer.height = 4.76;
    g.footer.addLine(QStringLiteral("ppLine8"), {0.00, 0.00, 184.60, 1.59});
    // Naming ppGroup2 makes the sum start again with each description; the sums in the summary
    // band name no group and cover the whole sub-report. Both end at 138.63 + 17.20 = 155.83, the
    // right edge of the TOTAL column (144.72 + 11.11).
    g.footer.addSum(QStringLiteral("ppDBCalc4"), QStringLiteral("TOTAL"), {138.63, 0.00, 17.20, 4.50}, font(7, true),
                    Align::Right, fmt(kInteiro), QStringLiteral("ppGroup2"));
    g.footer.addSum(QStringLiteral("ppDBCalc5"), QStringLiteral("PESO"), {158.21, 0.00, 15.88, 4.50}, font(7, true),
                    Align::Right, fmt(kPeso), QStringLiteral("ppGroup2"));

    Band &d = r.detail();
    d.name = QStringLiteral("ppDetailBand3");
    // A fixed height is enough here, as the row has no memo that could wrap.
    d.height = 4.50;
    const FontSpec f = font(8);
    d.addDataText(QStringLiteral("ppDBText38"), QStringLiteral("DESCRICAO"), {0.00, 0.00, 44.98, 3.44}, font(8, true, true))
        .autoSize = true;
    d.addDataText(QStringLiteral("ppDBText40"), QStringLiteral("RASTREABILIDADE"), {48.95, 0.00, 24.61, 3.44}, f);
    d.addDataText(QStringLiteral("ppDBText45"), QStringLiteral("HABILITACAO"), {77.25, 0.27, 17.20, 3.44}, f);
    d.addDataText(QStringLiteral("ppDBText41"), QStringLiteral("DATA_ABATE"), {101.07, 0.27, 16.67, 3.44}, f);
    d.addDataText(QStringLiteral("ppDBText42"), QStringLiteral("DATA_PRODUCAO"), {124.08, 0.27, 16.67, 3.44}, f);
    d.addDataText(QStringLiteral("ppDBText43"), QStringLiteral("TOTAL"), {144.72, 0.27, 11.11, 3.44}, f, Align::Right,
                  fmt(kInteiro));
    d.addDataText(QStringLiteral("ppDBText44"), QStringLiteral("PESO"), {158.21, 0.27, 15.35, 3.44}, f, Align::Right, fmt(kPeso));
    d.addDataText(QStringLiteral("ppDBText3"), QStringLiteral("SIF"), {175.42, 0.27, 8.73, 3.44}, f, Align::Right);

    Band &s = r.summary();
    s.name = QStringLiteral("ppSummaryBand2");
    s.height = 7.41;
    s.addLine(QStringLiteral("ppLine5"), {0.00, 0.00, 184.60, 1.59});
    s.addLabel(QStringLiteral("ppLabel27"), QStringLiteral("TOTAL GERAL"), {0.79, 1.85, 21.17, 3.44}, font(8, true, true));
    s.addSum(QStringLiteral("ppDBCalc6"), QStringLiteral("TOTAL"), {138.63, 2.12, 17.20, 4.50}, font(8, true), Align::Right,
             fmt(kInteiro));
    s.addSum(QStringLiteral("ppDBCalc7"), QStringLiteral("PESO"), {156.89, 2.12, 17.20, 4.50}, font(8, true), Align::Right,
             fmt(kPeso));
    s.addLine(QStringLiteral("ppLine7"), {0.00, 5.57, 184.60, 1.59});
}

// The production-order header: the entries block, then the column headings below it.
void entradasEColunas(Band &b)
{
    // These coordinates are measured from the top of the band, also for objects inside a region:
    // ppShape12 at 7.14 lies within ppRegion1, which spans 6.35 to 15.08.
    b.name = QStringLiteral("ppGroupHeaderBand3");
    b.height = 16.14;
    b.dynamicHeight = true;

    PrintObject &rgn = b.addRegion(QStringLiteral("rgnSubReports"), {0.00, 0.53, 185.21, 5.56});
    // The region grows with the sub-report printed in it, whose length depends on the number of
    // entries of the order.
    rgn.stretch = true;
    Report &sub1 = rgn.addSubReport(QStringLiteral("ppSubReport1"), {0.00, 1.32, 185.21, 3.97},
                                    QString::fromLatin1(kPipelineEntradas));
    subReportEntradas(sub1);
    // Takes the same rectangle as the first sub-report, so just one of the two may be visible at a
    // time; with both visible they would print over each other.
    Report &sub2 = rgn.addSubReport(QStringLiteral("ppSubRptRelEntrTotalPorHabilit"), {0.00, 1.32, 185.21, 3.97},
                                    QString::fromLatin1(kPipelineTotalPorHabilit));
    subReportTotalPorHabilit(sub2);
    // Visibility belongs to the print object that holds the sub-report, not to the Report returned
    // by addSubReport, hence the lookup by name. The listing per description is thus the one shown
    // unless the choice is switched later.
    rgn.findObject(QStringLiteral("ppSubRptRelEntrTotalPorHabilit"))->visible = false;

    PrintObject &cols = b.addRegion(QStringLiteral("ppRegion1"), {0.00, 6.35, 184.60, 8.73});
    // Keeps the column headings below the entries however long they get. Without it they would
    // stay at 6.35 mm, where a longer list of entries would run through them.
    cols.shiftRelativeTo = QStringLiteral("rgnSubReports");
    const FontSpec h = font(7, true, true);
    // Fixed boxes cut what does not fit: the headings' boxes hold their captions
    // in full (a few hundredths of a millimetre wider than drawn at first).
    PrintObject &barra = cols.addShape(QStringLiteral("ppShape12"), {0.00, 7.14, 185.21, 7.67}, kCinzaBarra);
    // The bar follows the height of its region, and is drawn again if the region continues on
    // another page.
    barra.stretchWithParent = true;
    barra.reprintOnContinue = true;
    // First line of a two-line heading; ppLabel19, in a box with the same left edge and width, is
    // the second. The boxes from here on repeat the column positions of ppDetailBand1.
    fixedLabel(cols, QStringLiteral("ppLabel26"), QStringLiteral("Código de"), {59.80, 7.67, 26.46, 3.17}, h, Align::Centre);
    fixedLabel(cols, QStringLiteral("ppLabel10"), QStringLiteral("Conservação"), {138.64, 10.58, 15.40, 4.23}, h, Align::Left);
    fixedLabel(cols, QStringLiteral("ppLabel1"), QStringLiteral("Produto"), {2.65, 10.85, 9.42, 4.23}, h, Align::Left);
    fixedLabel(cols, QStringLiteral("ppLabel2"), QStringLiteral("Descrição"), {12.70, 10.85, 46.83, 4.23}, h, Align::Left);
    fixedLabel(cols, QStringLiteral("ppLabel19"), QStringLiteral("Rastreabilidade"), {59.80, 10.85, 26.46, 4.23}, h,
               Align::Centre);
    fixedLabel(cols, QStringLiteral("ppLabel4"), QStringLiteral("Peças"), {86.78, 10.85, 7.14, 4.23}, h, Align::Left);
    fixedLabel(cols, QStringLiteral("ppLabel5"), QStringLiteral("Volume (cx)"), {94.72, 10.85, 13.80, 4.23}, h, Align::Left);
    fixedLabel(cols, QStringLiteral("ppLabel6"), QStringLiteral("Peso"), {109.01, 10.85, 14.55, 4.23}, h, Align::Right);
    fixedLabel(cols, QStringLiteral("ppLabel13"), QStringLiteral("O.P."), {123.83, 10.85, 14.02, 4.23}, h, Align::Right);
    fixedLabel(cols, QStringLiteral("ppLabel11"), QStringLiteral("Destino"), {156.37, 10.85, 15.35, 4.23}, h, Align::Left);
}

// Groups nest in the order they are added, outermost first: order, order again, habilitação, lot,
// destination. A change in an outer group also closes the inner ones, so at the end of an order
// the last destination total prints before the order total. Reordering these calls changes which
// rows each total covers.
void groups(Report &r)
{
    // Sets what the five groups have in common; a height of 0 leaves a band without space on the
    // page. A group may split across pages, and its header is not repeated on the following ones.
    // Settings that differ, such as newPage, are made after the call.
    auto setup = [](Group &g, const char *header, double headerHeight, const char *footer, double footerHeight) {
        g.keepTogether = false;
        g.reprintHeader = false;
        g.header.name = QString::fromLatin1(header);
        g.header.height = headerHeight;
        g.footer.name = QString::fromLatin1(footer);
        g.footer.height = footerHeight;
    };

    Group &op = r.addGroup(QStringLiteral("ppGroup1"), QStringLiteral("OP"));
    setup(op, "ppGroupHeaderBand1", 0, "ppGroupFooterBand1", 5.29);
    // Each production order starts on a new page.
    op.newPage = true;
    Band &totalOp = op.footer;
    const FontSpec t = font(7, true);
    totalOp.addLine(QStringLiteral("ppLine9"), {0.00, 0.27, 184.60, 0.27});
    totalOp.addLabel(QStringLiteral("ppLabel28"), QStringLiteral("TOTAL"), {0.79, 0.79, 7.41, 2.91}, t);
    // The boxes are wider than the columns but end at the same place: 76.73 + 17.20 = 93.93
    // against 86.78 + 7.14 = 93.92 in the detail row. Naming ppGroup1 makes the total restart with
    // each order.
    totalOp.addSum(QStringLiteral("ppDBCalc8"), QStringLiteral("QUANTIDADE"), {76.73, 0.79, 17.20, 4.50}, t, Align::Right,
                   fmt(kInteiro), QStringLiteral("ppGroup1"));
    totalOp.addSum(QStringLiteral("ppDBCalc9"), QStringLiteral("VOLUME"), {91.28, 0.79, 17.20, 4.50}, t, Align::Right,
                   fmt(kInteiro), QStringLiteral("ppGroup1"));
    totalOp.addSum(QStringLiteral("ppDBCalc10"), QStringLiteral("PESO"), {106.36, 0.79, 17.20, 4.50}, t, Align::Right,
                   fmt(kPeso), QStringLiteral("ppGroup1"));
    totalOp.addLine(QStringLiteral("ppLine10"), {0.00, 4.23, 184.60, 0.27});

    // Breaks on the same field as ppGroup1, so the two open and close together: the outer one
    // carries the page break and the order total, this one the entries and the column headings.
    Group &entradas = r.addGroup(QStringLiteral("ppGroup3"), QStringLiteral("OP"));
    setup(entradas, "ppGroupHeaderBand3", 16.14, "ppGroupFooterBand3", 0);
    // Sets the band's name and height once more, so the values in that function are the ones that
    // count.
    entradasEColunas(entradas.header);

    Group &habilitacao = r.addGroup(QStringLiteral("ppGroup4"), QStringLiteral("HABILITACAO"));
    setup(habilitacao, "ppGroupHeaderBand4", 4.50, "ppGroupFooterBand4", 0);
    habilitacao.header.dynamicHeight = true;
    habilitacao.header.addDataText(QStringLiteral("ppDBText4"), QStringLiteral("HABILITACAO"), {0.00, 0.79, 100.81, 2.91},
                                   font(7, true, true));

    // A lot is identified within its habilitação; its header shows the value of ID_LOTE_SEPARACAO
    // beside the fixed label.
    Group &lote = r.addGroup(QStringLiteral("GroupLOTE"), QStringLiteral("ID_LOTE_SEPARACAO"));
    setup(lote, "ppGroupHeaderBand6", 5.56, "ppGroupFooterBand6", 0);
    lote.header.addDataText(QStringLiteral("ppDBText2"), QStringLiteral("ID_LOTE_SEPARACAO"), {17.23, 1.01, 53.14, 2.91},
                            font(7));
    fixedLabel(lote.header, QStringLiteral("ppLabel22"), QStringLiteral("Lote EUA:"), {4.23, 1.14, 11.87, 4.23}, font(7, true),
               Align::Right);

    // As the innermost group, it restarts whenever the lot or the habilitação changes. A
    // destination found under two habilitações of one order gets two totals, one for each part,
    // and the order total adds both.
    Group &destino = r.addGroup(QStringLiteral("ppGroup5"), QStringLiteral("DESTINO"));
    setup(destino, "ppGroupHeaderBand5", 0, "ppGroupFooterBand5", 4.76);
    Band &totalDestino = destino.footer;
    // Fills the whole footer band, so the two heights of 4.76 must change together. It is added
    // before the texts that lie on it.
    totalDestino.addShape(QStringLiteral("ppShape2"), {0.00, 0.00, 184.60, 4.76}, kCinzaBarra);
    totalDestino.addLabel(QStringLiteral("ppLabel3"), QStringLiteral("TOTAL DO DESTINO:"), {5.03, 0.53, 24.64, 2.92}, t);
    totalDestino.addSum(QStringLiteral("ppDBCalc3"), QStringLiteral("QUANTIDADE"), {76.73, 0.53, 17.20, 2.91}, t,
                        Align::Right, fmt(kInteiro), QStringLiteral("ppGroup5"));
    totalDestino.addSum(QStringLiteral("ppDBCalc1"), QStringLiteral("VOLUME"), {91.28, 0.53, 17.20, 2.91}, t, Align::Right,
                        fmt(kInteiro), QStringLiteral("ppGroup5"));
    totalDestino.addSum(QStringLiteral("ppDBCalc2"), QStringLiteral("PESO"), {109.01, 0.53, 14.55, 2.91}, t, Align::Right,
                        fmt(kPeso), QStringLiteral("ppGroup5"));
}

} // namespace

// Returns a new definition on each call, owned by the caller. It holds pipeline names but no data,
// so the pipelines have to be supplied under those names before it can print.
std::unique_ptr<Report> buildRelatorio()
{
    auto report = std::make_unique<Report>();
    Report &r = *report;
    // The printable width follows from this: 210 - 2 x 12.7 = 184.60 mm, the figure that most
    // full-width lines and bars are drawn to. Other margins or paper would require new positions
    // throughout.
    r.pageSetup = engine::PageSetup{}; // A4 portrait, 12.7 mm margins
    r.documentName = QStringLiteral("Report");
    r.pipelineName = QString::fromLatin1(kPipelineRelatorio);
    r.allowPrintToFile = true;

    // The helpers fill separate bands, so their order here is free; the order that matters is the
    // one inside groups().
    pageHeader(r.pageHeader());
    groups(r);
    detail(r.detail());
    pageFooter(r.pageFooter());
    // The main report has no closing band: its totals stop at the production order, and no sum
    // across orders is printed.
    r.summary().height = 0;
    return report;
}

} // namespace r20::report
