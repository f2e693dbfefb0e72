// r20-host: loads the report module by file name, resolves its four exports
// and calls them as the host application does: DBSyncXE, SetEmpresa, the
// report export, LibExit. A failing export prints its error, and shows it in
// an error box where a display can; exit status 1.

#include "core/qt_messages.h"
#include "core/report_title.h"
#include "module/connection_text.h"
#include "module/display.h"
#include "module/r20module.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

namespace {

void usage()
{
    std::cerr << "uso: r20-host [--module LIB] (--connection FILE | --server SERVER --user USER [--company N])\n"
                 "                [--non-modal] [--close-after MS]\n"
                 "  --connection FILE  o texto de conexão como o hospedeiro o entrega (linhas NOME=VALOR em Windows-1252)\n"
                 "  --server/--user    monta o texto (SERVER: um arquivo de planta, odbc:<cadeia de conexão> ou um nome\n"
                 "                     de serviço do Oracle); a senha vem de R20_PASSWORD ou é pedida\n"
                 "  --company N        DEFAULT COMPANY do texto montado e a empresa passada a SetEmpresa\n"
                 "  --non-modal        abre a janela do relatório sem ser modal e roda até ela fechar\n"
                 "  --close-after MS   fecha as janelas do módulo após MS milissegundos (execuções sem usuário)\n";
}

std::string askPassword()
{
    std::cerr << "Senha: " << std::flush;
    termios old{};
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &old) == 0;
    if (tty) {
        termios quiet = old;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string password;
    std::getline(std::cin, password);
    if (tty)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    std::cerr << "\n";
    return password;
}

// UTF-8 (our command line) to the host's 8-bit code page.
std::string toWindows1252(const std::string &utf8)
{
    const QString text = QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
    std::string out;
    for (const QChar c : text) {
        static const char16_t high[32] = {0x20AC, 0x81,   0x201A, 0x192,  0x201E, 0x2026, 0x2020, 0x2021,
                                          0x2C6,  0x2030, 0x160,  0x2039, 0x152,  0x8D,   0x17D,  0x8F,
                                          0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                          0x2DC,  0x2122, 0x161,  0x203A, 0x153,  0x9D,   0x17E,  0x178};
        const char16_t u = c.unicode();
        char b = '?';
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF))
            b = char(u);
        else
            for (int i = 0; i < 32; ++i)
                if (high[i] == u)
                    b = char(0x80 + i);
        out.push_back(b);
    }
    return out;
}

// DEFAULT COMPANY of a connection text, for SetEmpresa when no --company is
// given: read with the module's own parser, so both see the same lines.
std::optional<double> companyIn(const std::string &text)
{
    const auto parsed = r20::module::ConnectionText::fromAnsi(QByteArray::fromStdString(text));
    if (!parsed.contains(QStringLiteral("DEFAULT COMPANY")))
        return std::nullopt;
    bool ok = false;
    const double value = parsed.value(QStringLiteral("DEFAULT COMPANY")).toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

void closeModuleWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->close();
}

int g_closeAfterMs = -1;

// --close-after: a timer on the application object, which the module creates
// with its first window (so this runs from Qt's start-up routines).
void startCloser()
{
    if (g_closeAfterMs < 0 || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(g_closeAfterMs);
    QObject::connect(timer, &QTimer::timeout, &closeModuleWindows);
    timer->start();
}

// Why the host could not run the report, also for a user who started it from
// a launcher and sees no standard error: an error box, once the module is
// unloaded, wherever a display can show one. Not on the offscreen and minimal
// platforms, where nobody would see it and nobody could close it.
void showFailure(int &argc, char **argv, const std::string &message)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.startsWith("offscreen") || platform.startsWith("minimal") || r20::module::missingDisplay())
        return;
    std::optional<QApplication> own;
    if (!QCoreApplication::instance())
        own.emplace(argc, argv);
    else if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    QMessageBox box(QMessageBox::Critical, QString::fromUtf16(r20::kTituloRelatorio),
                    QStringLiteral("O relatório não pôde ser aberto."), QMessageBox::Ok);
    box.setObjectName(QStringLiteral("FalhaAoAbrir"));
    box.setInformativeText(QString::fromStdString(message));
    if (g_closeAfterMs >= 0)
        QTimer::singleShot(g_closeAfterMs, &box, &QMessageBox::reject);
    box.exec();
}

} // namespace

int main(int argc, char **argv)
{
    // The process holds passwords: no core file, and no other process of the
    // user may read its memory.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    // Qt's remarks on the session stay off the user's standard error.
    r20::keepQtMessagesForDevelopers();

    std::string modulePath = R20_MODULE_DEFAULT_PATH;
    std::string connectionFile, server, user;
    std::optional<double> company;
    bool modal = true;
    int closeAfterMs = -1;

    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string {
            if (i + 1 >= argc) {
                usage();
                std::exit(2);
            }
            return argv[++i];
        };
        if (arg == "--module") modulePath = next();
        else if (arg == "--connection") connectionFile = next();
        else if (arg == "--server") server = next();
        else if (arg == "--user") user = next();
        else if (arg == "--company") company = std::strtod(next().c_str(), nullptr);
        else if (arg == "--non-modal") modal = false;
        else if (arg == "--close-after") closeAfterMs = std::atoi(next().c_str());
        else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            std::cerr << "r20-host: argumento desconhecido " << arg << "\n";
            usage();
            return 2;
        }
    }

    std::string text;
    if (!connectionFile.empty()) {
        std::ifstream in(connectionFile, std::ios::binary);
        if (!in) {
            const std::string message = "não foi possível ler " + connectionFile;
            std::cerr << "r20-host: " << message << "\n";
            showFailure(argc, argv, message);
            return 1;
        }
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!company)
            company = companyIn(text);
    } else if (!server.empty() && !user.empty()) {
        const char *env = std::getenv("R20_PASSWORD");
        const std::string password = env ? std::string(env) : askPassword();
        text = "SERVER NAME=" + server + "\r\nUSER NAME=" + user + "\r\nPASSWORD=" + password + "\r\n";
        if (company)
            text += "DEFAULT COMPANY=" + QString::number(*company, 'g', 15).toStdString() + "\r\n";
        text = toWindows1252(text);
    } else {
        usage();
        return 2;
    }

    void *library = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const std::string message = "não foi possível carregar " + modulePath + ": " + dlerror();
        std::cerr << "r20-host: " << message << "\n";
        showFailure(argc, argv, message);
        return 1;
    }
    const auto dbSync = reinterpret_cast<DBSyncXE_fn>(dlsym(library, "DBSyncXE"));
    const auto setEmpresa = reinterpret_cast<SetEmpresa_fn>(dlsym(library, "SetEmpresa"));
    const auto report = reinterpret_cast<Ex_F_RRastreabilidadeSinteseDesossaV6_fn>(
        dlsym(library, "Ex_F_RRastreabilidadeSinteseDesossaV6"));
    const auto libExit = reinterpret_cast<LibExit_fn>(dlsym(library, "LibExit"));
    if (!dbSync || !setEmpresa || !report || !libExit) {
        const std::string message = modulePath + " não tem uma das quatro exportações";
        std::cerr << "r20-host: " << message << "\n";
        dlclose(library);
        showFailure(argc, argv, message);
        return 1;
    }

    g_closeAfterMs = closeAfterMs;
    if (QCoreApplication::instance())
        startCloser();
    else
        qAddPreRoutine(&startCloser);

    int status = 0;
    std::string failure;
    try {
        dbSync(0, 0, text.c_str());
        std::fill(text.begin(), text.end(), '\0');
        setEmpresa(company.value_or(0.0));
        report(0, modal ? 1 : 0);
        if (!modal && QCoreApplication::instance()) {
            bool open = false;
            for (QWidget *w : QApplication::topLevelWidgets())
                open = open || w->isVisible();
            if (open) {
                QApplication::setQuitOnLastWindowClosed(true);
                QApplication::exec();
            }
        }
    } catch (const std::exception &e) {
        std::cerr << "r20-host: " << e.what() << "\n";
        failure = e.what();
        status = 1;
    }
    try {
        libExit();
    } catch (const std::exception &e) {
        std::cerr << "r20-host: " << e.what() << "\n";
        if (failure.empty())
            failure = e.what();
        status = 1;
    }
    dlclose(library);
    if (status != 0)
        showFailure(argc, argv, failure);
    return status;
}
