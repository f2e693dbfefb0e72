/*
 * Turns the table of report::outputFormats() into subcommands, one for each format that is not a
 * variant, and runs the report for whichever is chosen. Declaring options, choosing the format and
 * running are shared; a format contributes its name, texts and extension, and its variants become
 * switches of the command they belong to. A run checks the command line, then connects, fixes the
 * state it reads with beginRun, looks up the line and the product in that state and finally
 * writes. makeApplication consults the same command list, so a new format in the table gets the
 * GUI application without a change here.
 */
#include "report_command.h"

#include "core/error.h"
#include "core/process.h"
#include "core/safe_file.h"
#include "db/backend.h"
#include "db/sqlite/sqlite_backend.h"
#include "core/format_settings.h"
#include "plantdb/plantdb.h"
#include "report/output_formats.h"
#include "report/r20_report.h"
#include "report/report_output.h"
#include "session/global_library.h"
#include "session/db_routines.h"

#include <QGuiApplication>

#include <algorithm>

namespace r20::cli {

namespace {

// The variants of a format are declared beside these options, and the parser refuses a name it
// already has, so no variant may be named like one of them.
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

// The formats a command writes: its own, then those written under an option of it.
std::vector<const report::OutputFormat *> formatsOf(const report::OutputFormat &command)
{
    // The result points into the table and at the argument, and copies neither. Both must outlive
    // it, and callers rely on these addresses to tell the command from its variants.
    std::vector<const report::OutputFormat *> out{&command};
    for (const report::OutputFormat &f : report::outputFormats()) {
        if (f.variantOf == command.name)
            out.push_back(&f);
    }
    return out;
}

// The filters and the run are the same for every format.
void declare(QCommandLineParser &p, const report::OutputFormat &command)
{
    // SERVER, NAME and the other value names only label the help. The defaults described there are
    // applied in runReport, as none is passed to the parser.
    p.addOption({kServer, kServerHelp, QStringLiteral("SERVER")});
    p.addOption({kUser, QStringLiteral("Usuário do banco (senha: R20_PASSWORD ou digitada)."), QStringLiteral("NAME")});
    p.addOption({kCompany, QStringLiteral("A empresa da sessão (padrão 0)."), QStringLiteral("N")});
    p.addOption({kLine, QStringLiteral("Código da linha de produção (padrão 0, todas as linhas)."), QStringLiteral("ID")});
    p.addOption({kFrom, QStringLiteral("Primeira data de produção (padrão: a data do servidor)."), QStringLiteral("DD/MM/YYYY")});
    p.addOption({kTo, QStringLiteral("Última data de produção (padrão: a data do servidor)."), QStringLiteral("DD/MM/YYYY")});
    p.addOption({kNoProductionDates, QStringLiteral("Não filtra pela data de produção.")});
    p.addOption({kSlaughterFrom, QStringLiteral("Primeira data de abate; com --slaughter-to liga o filtro de abate."),
                 QStringLiteral("DD/MM/YYYY")});
    p.addOption({kSlaughterTo, QStringLiteral("Última data de abate."), QStringLiteral("DD/MM/YYYY")});
    p.addOption({kCuts, QStringLiteral("Tipos de peça: uma lista de traseiro,ponta,dianteiro, ou none (padrão os três)."),
                 QStringLiteral("LIST")});
    p.addOption({kOrders, QStringLiteral("Ordens de produção do relatório, N,N,... (padrão: as que os filtros encontram)."),
                 QStringLiteral("LIST")});
    p.addOption({kDestinations, QStringLiteral("Siglas dos destinos, SIGLA,..."), QStringLiteral("LIST")});
    p.addOption({kProduct, QStringLiteral("Código do produto (padrão todos os produtos)."), QStringLiteral("N")});
    p.addOption({kGroupEntries, QStringLiteral("Agrupa as entradas por tipo de peça e habilitação.")});
    p.addOption({kNoSignatures, QStringLiteral("Omite as linhas de assinatura.")});
    p.addOption({kUsLots, QStringLiteral("Quebra os produtos por lote de separação EUA.")});
    // The help follows the format: with the extension "pdf" the value is shown as FILE.pdf.
    p.addOption({kOut, QStringLiteral("O arquivo a gravar: %1.").arg(command.filter), QStringLiteral("FILE.") + command.extension});
    for (const report::OutputFormat *variant : formatsOf(command)) {
        // A variant is a switch without a value, under its own name, which is the name
        // chosenFormat asks for. The command itself is skipped, being chosen already by the
        // subcommand.
        if (variant != &command)
            p.addOption({variant->name, variant->description});
    }
}

// The format the options choose: the command's own, or the one of its variants whose option is set.
const report::OutputFormat &chosenFormat(const QCommandLineParser &p, const report::OutputFormat &command)
{
    // While chosen still points at the command, no variant has been seen. The command's own format
    // is therefore the result when no switch is set.
    const report::OutputFormat *chosen = &command;
    for (const report::OutputFormat *variant : formatsOf(command)) {
        if (variant == &command || !p.isSet(variant->name))
            continue;
        // With two variants set, the first becomes chosen and the second arrives here, so the
        // message names both. Repeating one switch is harmless, because the loop meets each
        // variant once.
        if (chosen != &command)
            throw UsageError(QStringLiteral("--%1 e --%2 não vão juntos").arg(chosen->name, variant->name));
        chosen = variant;
    }
    return *chosen;
}

// A comma-separated option as the lines of the window's memo.
QString memoFromList(const QString &list) { return list.split(QLatin1Char(',')).join(QLatin1Char('\n')); }

// Returns Success or throws. The order of the steps carries meaning: local checks first, then the
// password, the connection, the lookups and the writing, so that a mistake is reported before the
// costlier steps.
int runReport(const QCommandLineParser &p, Streams &streams, const report::OutputFormat &command)
{
    if (!p.isSet(kServer))
        throw UsageError(QStringLiteral("--server é obrigatório"));
    if (!p.isSet(kUser))
        throw UsageError(QStringLiteral("--user é obrigatório"));
    if (!p.isSet(kOut) || p.value(kOut).isEmpty())
        throw UsageError(QStringLiteral("--out é obrigatório"));
    if (!p.positionalArguments().isEmpty())
        throw UsageError(QStringLiteral("argumento inesperado '%1'").arg(p.positionalArguments().first()));
    const qint64 company = p.isSet(kCompany) ? integerOption(p, kCompany, 0) : 0;
    // Chosen before connecting, so that conflicting switches fail early. The messages further down
    // still use command.name, the word the user typed.
    const report::OutputFormat &format = chosenFormat(p, command);

    report::FilterChoices c;
    c.linhaProducao = double(p.isSet(kLine) ? integerOption(p, kLine, 0) : 0);
    c.filtrarDataProducao = !p.isSet(kNoProductionDates);
    // The pair is all or nothing: both dates turn the filter on, neither leaves it off, and one
    // alone is an error.
    if (p.isSet(kSlaughterFrom) != p.isSet(kSlaughterTo))
        throw UsageError(QStringLiteral("--slaughter-from e --slaughter-to vão juntos"));
    c.filtrarDataAbate = p.isSet(kSlaughterFrom);
    if (p.isSet(kCuts)) {
        const QString cuts = p.value(kCuts).trimmed().toLower();
        // Cleared first because the list is the complete choice: "traseiro,dianteiro" must end
        // with pontaAgulha off. Repeating a type changes nothing.
        c.traseiro = c.pontaAgulha = c.dianteiro = false;
        if (cuts != QLatin1String("none")) {
            for (const QString &cut : cuts.split(QLatin1Char(','))) {
                // Items are compared exactly, after lower-casing but with inner blanks kept, so
                // "ponta, dianteiro" fails on " dianteiro". "none" is valid only alone; within a
                // list it is an unknown type.
                if (cut == QLatin1String("traseiro"))
                    c.traseiro = true;
                else if (cut == QLatin1String("ponta"))
                    c.pontaAgulha = true;
                else if (cut == QLatin1String("dianteiro"))
                    c.dianteiro = true;
                else
                    throw UsageError(QStringLiteral("--cuts: tipo de peça desconhecido '%1' (traseiro, ponta, dianteiro ou none)").arg(cut));
            }
        }
    }
    if (p.isSet(kOrders)) {
        // The filter takes the memo's form, one entry per line: "7,8" becomes 7 and 8 on separate
        // lines. The text is passed on without checking that the entries are numbers.
        c.ordensProducao = memoFromList(p.value(kOrders));
        c.lblOrdemProducao.clear(); // as the window's label after leaving a filled memo
    }
    if (p.isSet(kDestinations)) {
        c.destinos = memoFromList(p.value(kDestinations));
        c.lblDestinos.clear();
    }
    if (p.isSet(kProduct)) {
        bool ok = false;
        // ok tells a real 0 from text that is no number, since toLongLong returns 0 for both.
        c.produto = double(p.value(kProduct).toLongLong(&ok));
        if (!ok)
            throw UsageError(QStringLiteral("--product: '%1' não é um número inteiro").arg(p.value(kProduct)));
        c.produtoTexto = QString::number(qint64(c.produto));
    }
    c.totalizarPorHabilitacao = p.isSet(kGroupEntries);
    c.assinaturas = !p.isSet(kNoSignatures);
    c.quebraLoteEUA = p.isSet(kUsLots);
    // Dates given on the command line are checked before anything connects.
    QDate from, to, slaughterFrom, slaughterTo;
    // Left invalid when not given. The default cannot be filled in yet, as it depends on the
    // server's day.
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
    // Must precede the test of --out: only a plant already protected can be refused as the target,
    // under whatever path the user names it.
    if (db::backendKindOf(p.value(kServer)) == db::BackendKind::Plant)
        protectFile(db::sqlite::SqliteBackend::pathOf(p.value(kServer)));
    if (const QString reason = refusedTargetReason(out); !reason.isEmpty())
        throw UsageError(QStringLiteral("--out: %1").arg(reason));

    senhaRole(); // a missing setting is a usage error, before connecting
    const QString user = p.value(kUser);
    // The last step before connecting, as it may stop to prompt; every option has been checked by
    // then.
    const QString password = userPassword(user, false);

    plantdb::install();
    session::TGlobal_Library library;
    // The library lives on this stack frame, so the global pointer is valid only during this call.
    // reset is declared after library and so destroyed first, clearing the pointer before the
    // library goes, on a throw as well as on return.
    session::Global_Library = &library;
    struct Reset {
        ~Reset() { session::Global_Library = nullptr; }
    } reset;
    db::Connection &connection = library.DBXConnection;
    connection.params().setValue(QStringLiteral("Database"), p.value(kServer));
    connection.params().setValue(QStringLiteral("User_Name"), user);
    connection.params().setValue(QStringLiteral("Password"), password);
    connection.params().setValue(QStringLiteral("DEFAULT COMPANY"), QString::number(company));
    // Opened only after the four parameters above are set. Because connection belongs to library,
    // it stays usable until this function ends.
    connection.open();

    // The dates not given are the window's, on the server's day.
    const report::FilterChoices defaults = report::defaultChoices(session::GetDataHoraServidor(connection).date());
    // Only the four dates are taken from defaults; the other choices in c keep what the options
    // set. Each date falls back on its own, so --from alone still leaves dataFim to the default.
    c.dataInicio = from.isValid() ? from : defaults.dataInicio;
    c.dataFim = to.isValid() ? to : defaults.dataFim;
    c.dataAbateInicio = slaughterFrom.isValid() ? slaughterFrom : defaults.dataAbateInicio;
    c.dataAbateFim = slaughterTo.isValid() ? slaughterTo : defaults.dataAbateFim;

    report::R20Report report(connection);
    // The line and the product are looked up in the state the run reads.
    report.beginRun();

    // The line must be one the window would offer.
    const db::DataSet linhas = report.linhasProducao();
    bool found = false;
    for (int r = 0; r < linhas.rowCount() && !found; ++r) {
        if (linhas.valueAt(r, 0).toDouble() == c.linhaProducao) {
            c.linhaProducaoTexto = linhas.valueAt(r, 1).toString();
            found = true;
        }
    }
    if (!found)
        throw UsageError(QStringLiteral("--line: %1 não é uma linha de produção ativa").arg(qint64(c.linhaProducao)));

    // The window's product check, with its message.
    const auto descricao = report.descricaoProduto(c.produto);
    // An empty result means no such product. Throwing here, before writeReport, means that no
    // output has been started.
    if (!descricao)
        throw Error(QString::fromUtf16(report::kProdutoNaoLocalizado));
    c.txtProduto = *descricao;

    const report::RunFigures figures = report::writeReport(report, c, out, format, [&](int pages) {
        // Called back with the page count during the run. The flush shows each message at once
        // instead of leaving it in the stream's buffer.
        streams.err << "Gerando página " << pages << "...\n";
        streams.err.flush();
    });
    // No rows is not a failure: the notice goes to standard error, the path is still printed and
    // the status is still Success.
    if (figures.rows == 0)
        streams.err << report::kNenhumRegistro << "\n";
    streams.err << "r20 " << command.name << ": ";
    // The page count appears only if there is one: 3 pages give "r20 NAME: 3 páginas em FILE", and
    // none gives "r20 NAME: FILE".
    if (figures.pages > 0)
        streams.err << figures.pages << (figures.pages == 1 ? " página" : " páginas") << " em ";
    streams.err << out << "\n";
    // The path alone goes to standard output, apart from the notices, so that another program can
    // read it.
    streams.out << out << "\n";
    return Success;
}

} // namespace

// The commands come in the order of the format table. Building them runs nothing, so
// makeApplication can call this before Qt is set up.
std::vector<Command> reportCommands()
{
    std::vector<Command> out;
    for (const report::OutputFormat &format : report::outputFormats()) {
        // A variant is reached through a switch of its command, not as a subcommand of its own.
        if (!format.variantOf.isEmpty())
            continue;
        // Both callbacks refer to the table's entry instead of copying it, so the table must
        // outlive every Command made here.
        out.push_back({format.name, format.description, [&format](QCommandLineParser &p) { declare(p, format); },
                       [&format](const QCommandLineParser &p, Streams &s) { return runReport(p, s, format); }});
    }
    return out;
}

std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv)
{
    // Every report command runs the report, whose definition holds pictures and fonts.
    const auto commands = reportCommands();
    // argc is tested first, because argv[1] is null when no subcommand is given. Only that first
    // argument decides, so a format's name later on the line has no effect.
    const bool reportCommand = argc > 1 && std::any_of(commands.begin(), commands.end(), [&](const Command &c) {
        return c.name == QString::fromLocal8Bit(argv[1]);
    });
    if (reportCommand) {
        // A null platform leaves the choice to Qt, and a QT_QPA_PLATFORM that is already set wins.
        // It has to happen before the constructor below, which reads the variable.
        if (const char *platform = qtPlatform(true); platform && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", platform);
        return std::make_unique<QGuiApplication>(argc, argv);
    }
    // Other commands, and a call without one, need no display platform. As in the branch above,
    // argc is passed by reference and must outlive the application.
    return std::make_unique<QCoreApplication>(argc, argv);
}

} // namespace r20::cli
