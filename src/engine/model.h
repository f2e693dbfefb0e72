#pragma once

// The report definition: plain values that the layout reads. Report code finds
// bands and objects by name and changes captions, visibility, pictures and
// font sizes between runs (or in events, before a band is measured).

#include <QColor>
#include <QImage>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace r20::engine {

class DataPipeline;
class Report;

enum class Orientation { Portrait, Landscape };

// Geometry of the paper, in millimetres. Paper sizes are given for portrait;
// landscape swaps them.
struct PageSetup {
    double paperWidth = 210.0;
    double paperHeight = 297.0;
    Orientation orientation = Orientation::Portrait;
    double marginLeft = 12.7;
    double marginTop = 12.7;
    double marginRight = 12.7;
    double marginBottom = 12.7;

    double pageWidth() const;  // with the orientation applied
    double pageHeight() const;
    double printableWidth() const;
    double printableHeight() const;
};

struct FontSpec {
    QString family = QStringLiteral("Arial");
    double pointSize = 10.0;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;

    friend bool operator==(const FontSpec &, const FontSpec &) = default;
};

// A rectangle in millimetres, in the coordinates of the band that holds it.
struct RectMm {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

enum class ObjectKind { Label, DataText, DataMemo, Line, Shape, Image, Sum, SystemVariable, Region, SubReport };
enum class Align { Left, Centre, Right };
enum class SystemVariableKind { CurrentDate, PageNumber };
// Images are always centred in their box.
enum class ImageScaling { Stretch, KeepAspect };

class PrintObject;

// Owns printable objects in design order (which is also the drawing order).
class ObjectContainer {
public:
    ObjectContainer();
    ObjectContainer(const ObjectContainer &) = delete;
    ObjectContainer &operator=(const ObjectContainer &) = delete;
    virtual ~ObjectContainer();

    const std::vector<std::unique_ptr<PrintObject>> &objects() const { return m_objects; }

    PrintObject &add(std::unique_ptr<PrintObject> object);
    // Removes the object of that name that stands directly in this container
    // and hands it over (to be added elsewhere, e.g. into a region); nullptr
    // when there is none.
    std::unique_ptr<PrintObject> take(const QString &name);
    // Labels default to auto-size; pass autoSize = false for a fixed width.
    PrintObject &addLabel(const QString &name, const QString &caption, RectMm rect, FontSpec font = {},
                          Align align = Align::Left, bool autoSize = true);
    PrintObject &addDataText(const QString &name, const QString &field, RectMm rect, FontSpec font = {},
                             Align align = Align::Left, const QString &displayFormat = {});
    PrintObject &addMemo(const QString &name, const QString &field, RectMm rect, FontSpec font = {},
                         Align align = Align::Left);
    PrintObject &addLine(const QString &name, RectMm rect, double weightPoints = 0.75);
    PrintObject &addShape(const QString &name, RectMm rect, QColor fill);
    PrintObject &addImage(const QString &name, RectMm rect, ImageScaling scaling = ImageScaling::Stretch);
    PrintObject &addSum(const QString &name, const QString &field, RectMm rect, FontSpec font = {},
                        Align align = Align::Right, const QString &displayFormat = {},
                        const QString &resetGroup = {});
    PrintObject &addSystemVariable(const QString &name, SystemVariableKind variable, RectMm rect,
                                   FontSpec font = {}, Align align = Align::Left);
    PrintObject &addRegion(const QString &name, RectMm rect);
    // The child report prints inline over its own pipeline (found by name in the main report).
    Report &addSubReport(const QString &name, RectMm rect, const QString &pipelineName);

    // Depth-first search through regions and sub-reports; nullptr when absent.
    PrintObject *findObject(const QString &name) const;

    // The report this container belongs to (set when the container is attached).
    Report *owner() const noexcept { return m_owner; }

protected:
    friend class Report;
    void setOwner(Report *owner);

private:
    std::vector<std::unique_ptr<PrintObject>> m_objects;
    Report *m_owner = nullptr;
};

class PrintObject : public ObjectContainer {
public:
    PrintObject(ObjectKind kind, QString name);
    ~PrintObject() override;

    ObjectKind kind;
    QString name;
    RectMm rect;
    bool visible = true;

    FontSpec font;
    Align align = Align::Left;
    QString caption;       // label
    QString field;         // data text, memo, sum
    QString displayFormat; // numbers: "#,0;-#,0", "#,0.000;-#,0.000"; dates print in the short date format
    // Label or data text whose box follows its text, keeping its left, right or
    // centre edge according to the alignment.
    bool autoSize = false;
    // Memo and region: grows downwards with its content, and its band with it.
    bool stretch = false;
    // Shape inside a region: its bottom follows the region's bottom when it stretches.
    bool stretchWithParent = false;
    // Printed again at the top of the continuation when its band continues on a new page.
    bool reprintOnContinue = false;

    QColor fillColor = Qt::white; // shape (no outline)
    double lineWeight = 0.75;     // line, in points, drawn along the top edge of the box
    QImage picture;               // image
    ImageScaling scaling = ImageScaling::Stretch;
    QString resetGroup;           // sum: the group whose start resets it; empty = whole (sub-)report
    SystemVariableKind variable = SystemVariableKind::CurrentDate;
    // Name of an object of the same band: this one keeps its design gap below that one's bottom.
    QString shiftRelativeTo;
    int tag = 0; // free for report code (e.g. a load marker)

    // Sub-report only: the child report (its own title, detail, groups and summary).
    Report *subReport() const { return m_subReport.get(); }

private:
    friend class ObjectContainer;
    std::unique_ptr<Report> m_subReport;
};

enum class BandKind { PageHeader, Title, Detail, PageFooter, Summary, GroupHeader, GroupFooter };

class Band : public ObjectContainer {
public:
    Band(BandKind kind, QString name, double height = 0);

    BandKind kind;
    QString name;
    double height = 0;          // design height in mm
    bool dynamicHeight = false; // grows with stretching content and may continue on the next page
    bool visible = true;

    // Once per band instance (per group instance for group bands), before it is laid out;
    // not again when the band continues on a new page.
    std::function<void()> beforeGenerate;
    // Every time the band is laid out (per row for the detail band), before its objects are measured.
    std::function<void()> beforePrint;
};

class Group {
public:
    Group(QString name, QString breakField);

    QString name;
    QString breakField;
    bool newPage = false;      // each group instance starts on a new page (page numbers continue)
    bool keepTogether = false; // the whole group on one page when it fits
    bool reprintHeader = false; // header printed again on a continuation page
    Band header;
    Band footer;
};

class Report {
public:
    Report();
    Report(const Report &) = delete;
    Report &operator=(const Report &) = delete;
    ~Report();

    PageSetup pageSetup;               // main report only
    QString documentName = QStringLiteral("Report"); // print job name
    QString pipelineName;              // rows of the detail band
    bool allowPrintToFile = true;

    // What a saved copy carries and is proposed under (main report only).
    struct Properties {
        QString title;    // the PDF's and the workbook's title
        QString subject;  // what the run shows (its filters)
        QString author;   // who made it
        QString fileName; // without extension; empty: documentName
    };
    Properties properties;
    // What the viewer's status line says when a run has no row (its one page stays blank).
    QString noDataText;

    // Bands exist from the start with height 0; a band with no objects and height 0 prints nothing.
    Band &pageHeader() { return *m_pageHeader; }
    Band &title() { return *m_title; }
    Band &detail() { return *m_detail; }
    Band &pageFooter() { return *m_pageFooter; }
    Band &summary() { return *m_summary; }
    const Band &pageHeader() const { return *m_pageHeader; }
    const Band &title() const { return *m_title; }
    const Band &detail() const { return *m_detail; }
    const Band &pageFooter() const { return *m_pageFooter; }
    const Band &summary() const { return *m_summary; }

    // Groups, outermost first.
    Group &addGroup(const QString &name, const QString &breakField);
    const std::vector<std::unique_ptr<Group>> &groups() const { return m_groups; }

    // Once per run, before any page is generated (main report only).
    std::function<void()> beforePrint;

    // Pipelines are registered on the main report and found by name from its sub-reports.
    // Not owned; a pipeline must outlive the runs that use it.
    void bindPipeline(const QString &name, DataPipeline *pipeline);
    DataPipeline *pipeline(const QString &name) const;
    DataPipeline *pipeline() const { return pipeline(pipelineName); }

    // Lookup by name over this report and its sub-reports; nullptr when absent.
    PrintObject *findObject(const QString &name) const;
    Band *findBand(const QString &name) const;
    Group *findGroup(const QString &name) const;
    // As above, but a missing name is an r20::Error.
    PrintObject &object(const QString &name) const;
    Band &band(const QString &name) const;

    Report *parentReport() const noexcept { return m_parent; }
    const Report &root() const;

    // Bands in design order: page header, title, group headers, detail, group footers, summary, page footer.
    std::vector<Band *> bands() const;

private:
    friend class ObjectContainer;
    Report *m_parent = nullptr;
    std::unique_ptr<Band> m_pageHeader, m_title, m_detail, m_pageFooter, m_summary;
    std::vector<std::unique_ptr<Group>> m_groups;
    std::vector<std::pair<QString, DataPipeline *>> m_pipelines;
};

} // namespace r20::engine
