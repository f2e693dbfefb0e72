/*
 * Runs the report for one command line and writes it as a PDF. The options become a
 * report::FilterChoices, and what can be checked locally, the output path included, is settled
 * before a password is asked for or a connection opened. The server then supplies its day for
 * missing dates and confirms the line and the product, and only after that does the writing start.
 * While this runs, session::Global_Library points at a library on the stack of runPdf. The
 * application object from makeApplication has to exist before the run, since laying out text needs
 * it.
 */
#include "pdf_command.h"

#include "core/error.h"
#include "core/safe_file.h"
#include "db/backend.h"
#include "db/sqlite/sqlite_backend.h"
#include "core/format_settings.h"
#include "plantdb/plantdb.h"
#include "report/r20_report.h"
#include "report/report_output.h"
#include "session/U_Global_Library.h"
#include "session/db_routines.h"

#include <QGuiApplication>

#include <cstring>

namespace r20::cli {

namespace {

// Each name is used both to declare an option and to read it back. The parser reports an
// undeclared name as not set, so the two uses must not drift apart.
const QString kServer = QStringLiteral("server");
const QString kUser = QStringLiteral("user");
const QString kCompany = QStringLiteral("company");
const QString kLine = QStringLiteral("line");
const QString kFrom = QStringLiteral("from");
const QString kTo = QStringLiteral("to");
const QString kNoProductionDates = QStringLiteral("no-production-dates");
const QString kSlaughterFrom = QStringLiteral("slaughter-from");
const QString kSlaughterTo = QStringLiteral("slaughter-to");
const QString kCuts = QStringLiteral("cuts");
const QString kOrders = QStringLiteral("orders");
const QString kDestinations = QStringLiteral("destinations");
const QString kProduct = QStringLiteral("product");
const QString kGroupEntries = QStringLiteral("group-entries");
const QString kNoSignatures = QStringLiteral("no-signatures");
const QString kUsLots = QStringLiteral("us-lots");
const QString kOut = QStringLiteral("out");

// The parser is given no default values: the defaults named in the help texts are applied by
// runPdf, which asks isSet first. Entries without a value name are plain switches.
void declare(QCommandLineParser &p)
{
    p.addOption({kServer, kServerHelp, QStringLiteral("SERVER")});
    p.addOption({kUser, QStringLiteral("Database user (password: R20_PASSWORD or a prompt)."), QStringLiteral("NAME")});
    p.addOption({kCompany, QStringLiteral("The session's company (default 0)."), QStringLiteral("N")});
    p.addOption({kLine, QStringLiteral("Production line id (default 0, all lines)."), QStringLiteral("ID")});
    p.addOption({kFrom, QStringLiteral("First production date (default the server's date)."), QStringLiteral("DD/MM/YYYY")});
    p.addOption({kTo, QStringLiteral("Last production date (default the server's date)."), QStringLiteral("DD/MM/YYYY")});
    p.addOption({kNoProductionDates, QStringLiteral("Do not filter by production date.")});
    p.addOption({kSlaughterFrom, QStringLiteral("First slaughter date; with --slaughter-to turns the slaughter filter on."),
                 QStringLiteral("DD/MM/YYYY")});
    p.addOption({kSlaughterTo, QStringLiteral("Last slaughter date."), QStringLiteral("DD/MM/YYYY")});
    p.addOption({kCuts, QStringLiteral("Cut types: a list of traseiro,ponta,dianteiro, or none (default all three)."),
                 QStringLiteral("LIST")});
    p.addOption({kOrders, QStringLiteral("Production orders to report, N,N,... (default: found by the filters)."),
                 QStringLiteral("LIST")});
    p.addOption({kDestinations, QStringLiteral("Destination codes (siglas), SIGLA,..."), QStringLiteral("LIST")});
    p.addOption({kProduct, QStringLiteral("Product code (default all products)."), QStringLiteral("N")});
    p.addOption({kGroupEntries, QStringLiteral("Group the entries by cut type and habilitação.")});
    p.addOption({kNoSignatures, QStringLiteral("Leave out the signature lines.")});
    p.addOption({kUsLots, QStringLiteral("Break the products by US separation lot.")});
    p.addOption({kOut, QStringLiteral("The PDF file to write."), QStringLiteral("FILE.pdf")});
}

// A comma-separated option as the lines of the window's memo.
QString memoFromList(const QString &list) { return list.split(QLatin1Char(',')).join(QLatin1Char('\n')); }

// Problems are thrown rather than returned: UsageError for a wrong command line, Error for a
// product that is not found. Success is returned only once the report has been written.
int runPdf(const QCommandLineParser &p, Streams &streams)
{
    if (!p.isSet(kServer))
        throw UsageError(QStringLiteral("--server is required"));
    if (!p.isSet(kUser))
        throw UsageError(QStringLiteral("--user is required"));
    // An empty value, as in `--out=`, counts as missing.
    if (!p.isSet(kOut) || p.value(kOut).isEmpty())
        throw UsageError(QStringLiteral("--out is required"));
    if (!p.positionalArguments().isEmpty())
        throw UsageError(QStringLiteral("unexpected argument '%1'").arg(p.positionalArguments().first()));
    const qint64 company = p.isSet(kCompany) ? integerOption(p, kCompany, 0) : 0;

    report::FilterChoices c;
    c.linhaProducao = double(p.isSet(kLine) ? integerOption(p, kLine, 0) : 0);
    c.filtrarDataProducao = !p.isSet(kNoProductionDates);
    // One slaughter date alone is refused, so from here on a set kSlaughterFrom means that both
    // are there.
    if (p.isSet(kSlaughterFrom) != p.isSet(kSlaughterTo))
        throw UsageError(QStringLiteral("--slaughter-from and --slaughter-to go together"));
    c.filtrarDataAbate = p.isSet(kSlaughterFrom);
    if (p.isSet(kCuts)) {
        const QString cuts = p.value(kCuts).trimmed().toLower();
        // The list replaces the default of all three instead of adding to it: "ponta" leaves only
        // pontaAgulha on, and "none" leaves all three off.
        c.traseiro = c.pontaAgulha = c.dianteiro = false;
        if (cuts != QLatin1String("none")) {
            // Blanks are trimmed only around the whole list. "Traseiro,PONTA" is accepted, but
            // "traseiro, ponta" gives the item " ponta", which is refused, as is the empty item
            // after a trailing comma.
            for (const QString &cut : cuts.split(QLatin1Char(','))) {
                if (cut == QLatin1String("traseiro"))
                    c.traseiro = true;
                else if (cut == QLatin1String("ponta"))
                    c.pontaAgulha = true;
                else if (cut == QLatin1String("dianteiro"))
                    c.dianteiro = true;
                else
                    throw UsageError(QStringLiteral("--cuts: unknown cut type '%1' (traseiro, ponta, dianteiro or none)").arg(cut));
            }
        }
    }
    if (p.isSet(kOrders)) {
        // "101,102" becomes two memo lines, 101 and 102. The entries themselves are not checked
        // here.
        c.ordensProducao = memoFromList(p.value(kOrders));
        c.lblOrdemProducao.clear(); // as the window's label after leaving a filled memo
    }
    if (p.isSet(kDestinations)) {
        c.destinos = memoFromList(p.value(kDestinations));
        c.lblDestinos.clear();
    }
    if (p.isSet(kProduct)) {
        bool ok = false;
        // A failed conversion yields 0, so without the test of ok a typo such as "12a" would run
        // as product 0.
        c.produto = double(p.value(kProduct).toLongLong(&ok));
        if (!ok)
            throw UsageError(QStringLiteral("--product: '%1' is not a whole number").arg(p.value(kProduct)));
        // Rebuilt from the number, not copied from the option: "007" is shown as "7".
        c.produtoTexto = QString::number(qint64(c.produto));
    }
    c.totalizarPorHabilitacao = p.isSet(kGroupEntries);
    c.assinaturas = !p.isSet(kNoSignatures);
    c.quebraLoteEUA = p.isSet(kUsLots);
    // Dates given on the command line are checked before anything connects.
    QDate from, to, slaughterFrom, slaughterTo;
    // A date that is not given stays an invalid QDate, which is how the code after the connection
    // knows to use the server's day.
    if (p.isSet(kFrom))
        from = dateOption(p, kFrom);
    if (p.isSet(kTo))
        to = dateOption(p, kTo);
    if (c.filtrarDataAbate) {
        slaughterFrom = dateOption(p, kSlaughterFrom);
        slaughterTo = dateOption(p, kSlaughterTo);
    }

    // The output path is checked before anything connects: never the plant
    // being read (whatever path names it), a folder, a device or a FIFO.
    const QString out = p.value(kOut);
    // The plant file is protected before the target is tested, so that the test can refuse it.
    // Other kinds of server have no local file to protect here.
    if (db::backendKindOf(p.value(kServer)) == db::BackendKind::Plant)
        protectFile(db::sqlite::SqliteBackend::pathOf(p.value(kServer)));
    if (const QString reason = refusedTargetReason(out); !reason.isEmpty())
        throw UsageError(QStringLiteral("--out: %1").arg(reason));

    senhaRole(); // a missing setting is a usage error, before connecting
    const QString user = p.value(kUser);
    // Asked for after the other options have been checked, so nobody types a password only to
    // learn of a mistyped date.
    const QString password = userPassword(user, false);

    plantdb::install();
    // Declaration order matters: reset is destroyed before library, so the global pointer is
    // cleared while the object it points to still exists, also when an exception leaves the
    // function.
    session::TGlobal_Library library;
    session::Global_Library = &library;
    struct Reset {
        ~Reset() { session::Global_Library = nullptr; }
    } reset;
    db::Connection &connection = library.DBXConnection;
    // The parameters have to be in place before open(), which connects with them.
    connection.params().setValue(QStringLiteral("Database"), p.value(kServer));
    connection.params().setValue(QStringLiteral("User_Name"), user);
    connection.params().setValue(QStringLiteral("Password"), password);
    connection.params().setValue(QStringLiteral("DEFAULT COMPANY"), QString::number(company));
    connection.open();

    // The window's defaults: the server's day, and the day before for slaughter.
    const QDate today = session::GetDataHoraServidor(connection).date();
    c.dataInicio = from.isValid() ? from : today;
    c.dataFim = to.isValid() ? to : today;
    // These are filled in even with the slaughter filter off. If the server's day is the 10th,
    // both become the 9th.
    c.dataAbateInicio = slaughterFrom.isValid() ? slaughterFrom : today.addDays(-1);
    c.dataAbateFim = slaughterTo.isValid() ? slaughterTo : today.addDays(-1);

    report::R20Report report(connection);

    // The line must be one the window would offer.
    const db::DataSet linhas = report.linhasProducao();
    // The default 0 goes through the same lookup, so the list must hold a row with 0 in its first
    // column. The second column gives the text for the line.
    bool found = false;
    for (int r = 0; r < linhas.rowCount() && !found; ++r) {
        if (linhas.valueAt(r, 0).toDouble() == c.linhaProducao) {
            c.linhaProducaoTexto = linhas.valueAt(r, 1).toString();
            found = true;
        }
    }
    if (!found)
        throw UsageError(QStringLiteral("--line: %1 is not an active production line").arg(qint64(c.linhaProducao)));

    // The window's product check, with its message.
    const auto descricao = report.descricaoProduto(c.produto);
    // The lookup also runs without --product, on the initial value of c.produto. It comes before
    // writeReportPdf, so a wrong product starts no file.
    if (!descricao)
        throw Error(QStringLiteral("ATENÇÃO! Produto não localizado. Por favor verifique."));
    c.txtProduto = *descricao;

    const report::RunFigures figures = report::writeReportPdf(report, c, out, [&](int pages) {
        // Progress goes to standard error and is flushed at once, as the stream would otherwise
        // hold it back until its buffer fills.
        streams.err << "Gerando página " << pages << "...\n";
        streams.err.flush();
    });
    streams.err << "r20 pdf: " << figures.pages << (figures.pages == 1 ? " página" : " páginas") << " em " << out << "\n";
    // Standard output gets nothing but the path, and only after success, so a script can capture
    // it.
    streams.out << out << "\n";
    return Success;
}

} // namespace

// declare and runPdf are handed over as callbacks; nothing runs until the command is chosen.
Command pdfCommand()
{
    return {"pdf", "Writes the R20 report to a PDF file, with every filter of the report window.", declare, runPdf};
}

// Reads argv directly because QCoreApplication::arguments() needs the object being made here. Qt
// keeps the reference to argc, so the caller's argc and argv must outlive the result.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv)
{
    if (argc > 1 && std::strcmp(argv[1], "pdf") == 0) {
        // The platform is read when QGuiApplication is constructed, so it must be set before that.
        // A value chosen by the user is kept.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace r20::cli
