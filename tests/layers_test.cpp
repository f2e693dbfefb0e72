// Every `#include "..."` of src/ and tools/ follows the layer table of
// docs/design.md: a file includes its own layer and the layers ranked below
// it, never one beside or above it. The build already refuses a header of a
// library the target does not link; this also catches a library that links
// upward, and a file that no row of the table places. And folder = library =
// layer: each folder of src/ is built, adds one library named as itself and
// has one row of the table, whose place is that folder.

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

namespace {

// One row of the table. The rank orders the rows: a file may include files of its own row and of
// rows with a strictly lower rank, so two rows of equal rank may not include each other.
// checkFolders also compares the name with the folder names under src/.
struct Layer {
    QString name;
    int rank = 0;
    QStringList places; // "src/engine/" (a folder), "src/engine/viewer.*" (one file, any extension)
};

// The rows of the first table under the "## Layers" heading whose header
// starts with "| layer | rank | files". Places are written in backticks,
// separated by commas. Empty on a missing or malformed table.
std::vector<Layer> parseLayerTable(const QString &markdown, QString *error)
{
    std::vector<Layer> layers;
    const QStringList lines = markdown.split(QLatin1Char('\n'));
    // One index runs through both searches, so a table that stands before the heading is not
    // found. If the heading is missing, the index is already at the end and the second search
    // stops at once with the same error.
    int i = 0;
    while (i < lines.size() && lines.at(i).trimmed() != QLatin1String("## Layers"))
        ++i;
    while (i < lines.size() && !lines.at(i).trimmed().startsWith(QLatin1String("| layer | rank | files")))
        ++i;
    if (i >= lines.size()) {
        *error = QStringLiteral("no \"| layer | rank | files\" table under \"## Layers\"");
        return {};
    }
    // A place counts only when it stands in backticks; plain text in the cell is ignored.
    static const QRegularExpression place(QStringLiteral("`([^`]+)`"));
    // Skips the header and the |---| line under it, then reads until the first line that does not
    // start with a bar.
    for (i += 2; i < lines.size() && lines.at(i).trimmed().startsWith(QLatin1Char('|')); ++i) {
        const QStringList cells = lines.at(i).trimmed().split(QLatin1Char('|'));
        // "| a | b | c |" splits into "", " a ", " b ", " c ", "".
        if (cells.size() < 5) {
            *error = QStringLiteral("short row: %1").arg(lines.at(i));
            // One bad row discards the rows read before it, so a caller never checks against half
            // a table.
            return {};
        }
        Layer layer;
        // The name may be written with or without backticks.
        layer.name = cells.at(1).trimmed().remove(QLatin1Char('`'));
        // toInt() returns 0 for text that is no number, so only this flag tells such a rank from a
        // real 0.
        bool ok = false;
        layer.rank = cells.at(2).trimmed().toInt(&ok);
        for (auto it = place.globalMatch(cells.at(3)); it.hasNext();)
            layer.places << it.next().captured(1);
        if (layer.name.isEmpty() || !ok || layer.places.isEmpty()) {
            *error = QStringLiteral("row without a name, a rank or a place: %1").arg(lines.at(i));
            return {};
        }
        layers.push_back(layer);
    }
    // On success the error text is left untouched, so callers decide by whether the result is
    // empty.
    if (layers.empty())
        *error = QStringLiteral("the layer table has no rows");
    return layers;
}

// How much of `path` the place covers (its length), 0 when it does not.
int placeCovers(const QString &place, const QString &path)
{
    // The closing slash belongs to the comparison: "src/engine/" covers src/engine/page.h but not
    // a file under src/engine_view/.
    if (place.endsWith(QLatin1Char('/')))
        return path.startsWith(place) ? int(place.size()) : 0;
    if (place.endsWith(QLatin1String(".*"))) {
        // Only the star is dropped. Keeping the dot lets "src/engine/viewer.*" cover viewer.h and
        // viewer.cpp but not viewer_util.h, and the test for a slash keeps out files in a folder
        // whose name begins with "viewer.".
        const QString stem = place.chopped(1); // "src/engine/viewer."
        return path.startsWith(stem) && !path.mid(stem.size()).contains(QLatin1Char('/')) ? int(place.size()) : 0;
    }
    // A place with neither ending names one file and must equal the whole path.
    return path == place ? int(place.size()) : 0;
}

// The layer of a file: the row whose place covers most of its path.
const Layer *layerOf(const std::vector<Layer> &layers, const QString &path)
{
    // The result points into the caller's vector, so it holds only while that vector is unchanged.
    // checkIncludes relies on this identity to recognise two files of the same row.
    const Layer *best = nullptr;
    int bestLength = 0;
    for (const Layer &layer : layers) {
        for (const QString &place : layer.places) {
            const int length = placeCovers(place, path);
            // For src/engine/viewer.h the place "src/engine/" scores 11 and "src/engine/viewer.*"
            // scores 19, so the view row wins whatever the order of the rows. On equal lengths the
            // earlier row stays.
            if (length > bestLength) {
                best = &layer;
                bestLength = length;
            }
        }
    }
    return best;
}

// The file an include names: beside the including file first, then under src/
// (every library's headers are found by their path under src/). nullopt for a
// name that is no file of the tree (a generated file, a system header).
std::optional<QString> resolveInclude(const QMap<QString, QString> &files, const QString &from, const QString &name)
{
    // Keeps the closing slash so the name can be appended directly; a file at the root has an
    // empty folder.
    const QString folder = from.contains(QLatin1Char('/')) ? from.left(from.lastIndexOf(QLatin1Char('/')) + 1) : QString();
    // cleanPath() resolves the dots, since the map's keys contain none: from src/db/field.cpp,
    // "../../tools/r20/cli.h" becomes tools/r20/cli.h.
    const QString beside = QDir::cleanPath(folder + name);
    if (files.contains(beside))
        return beside;
    const QString underSrc = QDir::cleanPath(QStringLiteral("src/") + name);
    if (files.contains(underSrc))
        return underSrc;
    return std::nullopt;
}

// Every include that breaks the table, one line each ("from -> to: why"), and
// every file that no row places.
QStringList checkIncludes(const std::vector<Layer> &layers, const QMap<QString, QString> &files)
{
    // Takes only quoted includes, with spaces allowed around the hash. The multiline option lets ^
    // match at each line; without it only the start of the text would be searched.
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s*"([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    QStringList faults;
    // QMap iterates in key order, so the messages come out sorted by path.
    for (auto file = files.constBegin(); file != files.constEnd(); ++file) {
        const Layer *own = layerOf(layers, file.key());
        if (!own) {
            faults << QStringLiteral("%1: in no layer of the table").arg(file.key());
            // Without a rank of its own the file's includes cannot be judged, so it gets this one
            // message and no more.
            continue;
        }
        for (auto it = include.globalMatch(file.value()); it.hasNext();) {
            const QString name = it.next().captured(1);
            const std::optional<QString> target = resolveInclude(files, file.key(), name);
            if (!target)
                continue;
            const Layer *theirs = layerOf(layers, *target);
            // A target without a row is passed over here because it is itself a key of the map and
            // is reported on its own turn. Equal ranks in different rows fall through to the
            // message.
            if (!theirs || theirs == own || theirs->rank < own->rank)
                continue;
            // The first arg() fills the two paths and the layer name together; each later call
            // fills the lowest placeholder left.
            faults << QStringLiteral("%1 -> %2: %3 (rank %4) may not include %5 (rank %6)")
                          .arg(file.key(), *target, own->name)
                          .arg(own->rank)
                          .arg(theirs->name)
                          .arg(theirs->rank);
        }
    }
    return faults;
}

// A file that cannot be opened gives the same empty text as an empty file, so callers have to test
// for emptiness where the difference from real content matters.
QString readText(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

// The sample covers the cases that need care: engine and db share rank 2, the places of view lie
// inside engine's folder, a fourth column has to be ignored, and the text after the table has to
// end it.
const char *const kTable = R"(# Notes

## Layers

| layer | rank | files | widgets |
|---|---|---|---|
| core | 1 | `src/core/` | no |
| engine | 2 | `src/engine/` | no |
| db | 2 | `src/db/` | no |
| view | 3 | `src/engine/viewer.*`, `src/engine/print.*` | yes |
| tools | 4 | `tools/` | no |

Text after the table.
)";

TEST(Layers, TableReadsRanksAndPlaces)
{
    QString error;
    const std::vector<Layer> layers = parseLayerTable(QString::fromUtf8(kTable), &error);
    ASSERT_EQ(layers.size(), 5u) << error.toStdString();
    EXPECT_EQ(layers[3].name, QStringLiteral("view"));
    EXPECT_EQ(layers[3].rank, 3);
    EXPECT_EQ(layers[3].places, (QStringList{QStringLiteral("src/engine/viewer.*"), QStringLiteral("src/engine/print.*")}));

    // Each text is wrong in one way only. In the last one src/core lacks its backticks, so the row
    // has no place.
    const struct {
        const char *name;
        const char *markdown;
    } broken[] = {
        {"no heading", "| layer | rank | files | widgets |\n|---|---|---|---|\n| core | 1 | `src/core/` | no |\n"},
        {"no table", "## Layers\n\nNothing here.\n"},
        {"a rank that is no number", "## Layers\n| layer | rank | files | w |\n|---|---|---|---|\n| core | low | `src/core/` | no |\n"},
        {"a row without a place", "## Layers\n| layer | rank | files | w |\n|---|---|---|---|\n| core | 1 | src/core | no |\n"},
    };
    for (const auto &c : broken) {
        // Fresh for each case, so a message left by an earlier one cannot satisfy the check.
        QString why;
        EXPECT_TRUE(parseLayerTable(QString::fromUtf8(c.markdown), &why).empty()) << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
    }
}

TEST(Layers, CheckerRefusesWhatTheTableForbids)
{
    QString error;
    const std::vector<Layer> layers = parseLayerTable(QString::fromUtf8(kTable), &error);
    ASSERT_FALSE(layers.empty()) << error.toStdString();

    using Files = QMap<QString, QString>;
    // A path mapped to its text. Whatever a case includes from the tree has to be listed here,
    // since an include that resolves to nothing is skipped and a forbidden one would then go
    // unnoticed.
    const Files base{
        {QStringLiteral("src/core/error.h"), QString()},
        {QStringLiteral("src/db/query.h"), QStringLiteral("#include \"core/error.h\"\n")},
        {QStringLiteral("src/engine/page.h"), QStringLiteral("#include \"core/error.h\"\n")},
        {QStringLiteral("src/engine/viewer.h"), QStringLiteral("#include \"engine/page.h\"\n")},
        {QStringLiteral("tools/r20/cli.h"), QString()},
    };
    const struct {
        const char *name;
        const char *file;
        const char *text;
        const char *fault; // a part of the one fault expected; nullptr: none
    } cases[] = {
        {"own layer", "src/engine/render.cpp", "#include \"engine/page.h\"", nullptr},
        {"a layer below", "src/engine/layout.cpp", "#include \"core/error.h\"", nullptr},
        {"the view over its core", "src/engine/print.cpp", "#include \"engine/page.h\"\n#include \"core/error.h\"", nullptr},
        {"beside the file, in a tool", "tools/r20/main.cpp", "#include \"cli.h\"\n#include \"engine/viewer.h\"", nullptr},
        {"system headers and generated files pass", "src/engine/text.cpp", "#include <QFont>\n#include \"moc_text.cpp\"", nullptr},
        {"the core including its view", "src/engine/document.cpp", "#include \"engine/viewer.h\"",
         "src/engine/document.cpp -> src/engine/viewer.h: engine (rank 2) may not include view (rank 3)"},
        {"a layer beside, same rank", "src/engine/model.cpp", "  #  include \"db/query.h\"", "engine (rank 2) may not include db (rank 2)"},
        {"the lowest layer including upward", "src/core/variant.cpp", "#include \"engine/page.h\"",
         "core (rank 1) may not include engine (rank 2)"},
        {"a library including a tool", "src/db/field.cpp", "#include \"../../tools/r20/cli.h\"", "db (rank 2) may not include tools (rank 4)"},
        {"a file in no layer", "src/extra/thing.cpp", "", "src/extra/thing.cpp: in no layer of the table"},
    };
    for (const auto &c : cases) {
        // Each case adds one file to a copy of a tree that keeps the rules, so a message can only
        // concern the added file.
        Files files = base;
        files.insert(QString::fromUtf8(c.file), QString::fromUtf8(c.text));
        const QStringList faults = checkIncludes(layers, files);
        if (!c.fault) {
            EXPECT_TRUE(faults.isEmpty()) << c.name << ": " << faults.join(QLatin1Char('\n')).toStdString();
            continue;
        }
        // Exactly one is required, so a second, unexpected message fails the case too.
        ASSERT_EQ(faults.size(), 1) << c.name << ": " << faults.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(faults.first().contains(QString::fromUtf8(c.fault))) << c.name << ": " << faults.first().toStdString();
    }
}

// The first arguments of the calls of `function` in a CMakeLists.txt, in
// order: the libraries of r20_add_library, the folders of add_subdirectory.
QStringList callsOf(const QString &cmake, const char *function)
{
    // The function name is put into the pattern as it stands, so it must hold no special
    // characters. The name has to start its line, which leaves out calls behind a # comment, and
    // the space after the bracket may include a line break. "r20_add_library(core" followed by its
    // sources gives "core".
    const QRegularExpression call(QStringLiteral(R"re(^\s*%1\(\s*([A-Za-z0-9_]+))re").arg(QLatin1String(function)),
                                  QRegularExpression::MultilineOption);
    QStringList names;
    for (auto it = call.globalMatch(cmake); it.hasNext();)
        names << it.next().captured(1);
    return names;
}

// Where folders, libraries and rows disagree, one line each.
QStringList checkFolders(const std::vector<Layer> &layers, const QStringList &folders,
                         const QMap<QString, QString> &cmakeOf, const QStringList &built)
{
    // Three passes, one for each direction a mismatch can take: from the folders to the build and
    // the table, from the rows back to the folders, and from the build back to the folders.
    QStringList faults;
    for (const QString &folder : folders) {
        if (!built.contains(folder))
            faults << QStringLiteral("src/%1: not built by src/CMakeLists.txt").arg(folder);
        // A folder without an entry yields an empty text and so an empty list, which is reported
        // with nothing between the brackets.
        const QStringList libraries = callsOf(cmakeOf.value(folder), "r20_add_library");
        // Comparing whole lists catches a missing library, a second one and a wrong name in one
        // test.
        if (libraries != QStringList{folder})
            faults << QStringLiteral("src/%1: adds the libraries [%2], not the one library %1")
                          .arg(folder, libraries.join(QStringLiteral(", ")));
        // Rows are matched by name first; the place is then required to be that one folder and
        // nothing else.
        const auto row = std::find_if(layers.begin(), layers.end(), [&](const Layer &l) { return l.name == folder; });
        if (row == layers.end())
            faults << QStringLiteral("src/%1: no row of the layer table").arg(folder);
        else if (row->places != QStringList{QStringLiteral("src/%1/").arg(folder)})
            faults << QStringLiteral("layer %1: its place is [%2], not src/%1/").arg(folder, row->places.join(QStringLiteral(", ")));
    }
    for (const Layer &layer : layers) {
        // Rows placed wholly outside src/, such as tools, have no folder to match and are left
        // out.
        const bool inSrc = std::any_of(layer.places.begin(), layer.places.end(),
                                       [](const QString &p) { return p.startsWith(QLatin1String("src/")); });
        if (inSrc && !folders.contains(layer.name))
            faults << QStringLiteral("layer %1: no folder src/%1").arg(layer.name);
    }
    for (const QString &dir : built) {
        if (!folders.contains(dir))
            faults << QStringLiteral("src/CMakeLists.txt: builds %1, which is no folder").arg(dir);
    }
    return faults;
}

TEST(Layers, CheckerFindsFoldersThatAreNotOneLibraryAndOneLayer)
{
    QString error;
    const std::vector<Layer> layers = parseLayerTable(QString::fromUtf8(kTable), &error);
    ASSERT_FALSE(layers.empty()) << error.toStdString();
    // kTable's view row shares the engine's folder: fine in the sample above,
    // not in a tree where folder = library = layer.
    const QStringList sound{QStringLiteral("core"), QStringLiteral("db"), QStringLiteral("engine")};
    QMap<QString, QString> cmake{
        {QStringLiteral("core"), QStringLiteral("r20_add_library(core\n  SOURCES error.cpp)\n")},
        {QStringLiteral("db"), QStringLiteral("r20_add_library(db SOURCES query.cpp)\n")},
        {QStringLiteral("engine"), QStringLiteral("r20_add_library(engine SOURCES page.cpp)\n")},
    };
    // Without the view row the sample is consistent, and the check below proves it, so each later
    // case starts from a tree with no mismatch.
    std::vector<Layer> flat = layers;
    flat.erase(std::remove_if(flat.begin(), flat.end(), [](const Layer &l) { return l.name == QLatin1String("view"); }), flat.end());
    EXPECT_EQ(checkFolders(flat, sound, cmake, sound), QStringList{});

    const struct {
        const char *name;
        // Receives the rows, the folders, the CMake texts and the built list, in that order, and
        // changes the copies in place.
        std::function<void(std::vector<Layer> &, QStringList &, QMap<QString, QString> &, QStringList &)> change;
        const char *fault;
    } cases[] = {
        {"two libraries in one folder",
         [](auto &, auto &, auto &c, auto &) { c[QStringLiteral("engine")] += QStringLiteral("r20_add_library(view SOURCES viewer.cpp)\n"); },
         "src/engine: adds the libraries [engine, view]"},
        {"a library named otherwise", [](auto &, auto &, auto &c, auto &) { c[QStringLiteral("db")] = QStringLiteral("r20_add_library(data)"); },
         "src/db: adds the libraries [data]"},
        {"a layer of files in another's folder",
         [&](auto &l, auto &, auto &, auto &) { l = layers; }, "layer view: no folder src/view"},
        {"a folder without a row",
         [](auto &, auto &f, auto &c, auto &b) {
             // The folder is added everywhere except the table, so the missing row is the only
             // mismatch.
             f << QStringLiteral("ui");
             b << QStringLiteral("ui");
             c[QStringLiteral("ui")] = QStringLiteral("r20_add_library(ui)");
         },
         "src/ui: no row of the layer table"},
        {"a folder not built", [](auto &, auto &, auto &, auto &b) { b.removeAll(QStringLiteral("db")); },
         "src/db: not built by src/CMakeLists.txt"},
    };
    for (const auto &c : cases) {
        // Copies, because a change must not carry over into the next case.
        std::vector<Layer> l = flat;
        QStringList f = sound, b = sound;
        QMap<QString, QString> m = cmake;
        c.change(l, f, m, b);
        const QStringList faults = checkFolders(l, f, m, b);
        // Looks for the expected line among all that are reported, so further messages do not fail
        // a case.
        EXPECT_TRUE(faults.join(QLatin1Char('\n')).contains(QString::fromUtf8(c.fault)))
            << c.name << ": " << faults.join(QLatin1Char('\n')).toStdString();
    }
}

TEST(Layers, EachFolderIsOneLibraryAndOneLayer)
{
    // QStringLiteral needs a string literal, so the macro must expand to one and not to a
    // variable.
    const QString root = QStringLiteral(R20_SOURCE_ROOT);
    QString error;
    const std::vector<Layer> layers = parseLayerTable(readText(root + QStringLiteral("/docs/design.md")), &error);
    // A missing design document also ends here: its text is empty, so no table is found.
    ASSERT_FALSE(layers.empty()) << error.toStdString();
    const QStringList folders = QDir(root + QStringLiteral("/src")).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // A wrong root would give an empty folder list, so a folder known to exist is asked for first
    // and the message names the root.
    ASSERT_TRUE(folders.contains(QStringLiteral("engine_view"))) << "src/ was not found under " << root.toStdString();
    QMap<QString, QString> cmake;
    for (const QString &folder : folders)
        cmake.insert(folder, readText(root + QStringLiteral("/src/%1/CMakeLists.txt").arg(folder)));
    // The names come from the CMake text itself, so a folder that exists but is not added is
    // noticed.
    const QStringList built = callsOf(readText(root + QStringLiteral("/src/CMakeLists.txt")), "add_subdirectory");
    const QStringList faults = checkFolders(layers, folders, cmake, built);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

TEST(Layers, EveryIncludeFollowsTheLayerTable)
{
    const QString root = QStringLiteral(R20_SOURCE_ROOT);
    const QString design = readText(root + QStringLiteral("/docs/design.md"));
    ASSERT_FALSE(design.isEmpty()) << "docs/design.md is missing or empty";
    QString error;
    const std::vector<Layer> layers = parseLayerTable(design, &error);
    ASSERT_FALSE(layers.empty()) << error.toStdString();

    QMap<QString, QString> files;
    // Both trees go into one map, because a tool's includes resolve to files under src/.
    for (const char *top : {"src", "tools"}) {
        QDirIterator it(root + QLatin1Char('/') + QLatin1String(top), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                        QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            // Keys are relative to the root, as in src/engine/page.h, the form in which the table
            // writes its places and resolveInclude looks names up.
            files.insert(QDir(root).relativeFilePath(path), readText(path));
        }
    }
    // With no files there would be nothing to report and the test would pass without checking
    // anything.
    ASSERT_TRUE(files.contains(QStringLiteral("src/engine/render.h"))) << "the tree was not found under " << root.toStdString();

    const QStringList faults = checkIncludes(layers, files);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

} // namespace
