// A host that calls the module's exports in whatever order it is told, as an
// unlucky host application might: loads the built library with dlopen, runs
// the steps of its command line, prints one line per step and what the
// application object was at the end, unloads the library and exits 0. A
// crash or an abort anywhere shows as the process's end, not as a line.
//
//   host_harness [--app none|core|widgets] STEP...
//   STEP: sync=FILE  (DBSyncXE with the connection text in FILE)
//         empresa=N  (SetEmpresa)
//         report=modal|nonmodal  (the report export; windows close after 100 ms)
//         exit       (LibExit)
//         remove=FILE  (deletes a file, e.g. the plant of an open session)

#include "module/r20module.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

namespace {

void closeWindows()
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->close();
}

// Whoever creates the application object (the host or the module), a timer
// on it closes the module's windows, so a modal report returns.
void startCloser()
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    auto *timer = new QTimer(QCoreApplication::instance());
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, &closeWindows);
    timer->start();
}

const char *applicationKind()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app)
        return "none";
    return qobject_cast<QApplication *>(app) ? "QApplication" : "QCoreApplication";
}

} // namespace

int main(int argc, char **argv)
{
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    int first = 1;
    std::string app = "none";
    if (argc > 2 && std::string(argv[1]) == "--app") {
        app = argv[2];
        first = 3;
    }
    static int appArgc = 1;
    static char appName[] = "host";
    static char *appArgv[] = {appName, nullptr};
    std::unique_ptr<QCoreApplication> own;
    if (app == "core")
        own = std::make_unique<QCoreApplication>(appArgc, appArgv);
    else if (app == "widgets")
        own = std::make_unique<QApplication>(appArgc, appArgv);
    if (own)
        startCloser();
    else
        qAddPreRoutine(&startCloser);

    void *library = dlopen(R20_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        std::printf("load: %s\n", dlerror());
        return 3;
    }
    const auto dbSync = reinterpret_cast<DBSyncXE_fn>(dlsym(library, "DBSyncXE"));
    const auto setEmpresa = reinterpret_cast<SetEmpresa_fn>(dlsym(library, "SetEmpresa"));
    const auto report = reinterpret_cast<Ex_F_RRastreabilidadeSinteseDesossaV6_fn>(
        dlsym(library, "Ex_F_RRastreabilidadeSinteseDesossaV6"));
    const auto libExit = reinterpret_cast<LibExit_fn>(dlsym(library, "LibExit"));
    if (!dbSync || !setEmpresa || !report || !libExit) {
        std::printf("load: exports missing\n");
        return 3;
    }

    for (int i = first; i < argc; ++i) {
        const std::string step = argv[i];
        const auto eq = step.find('=');
        const std::string name = step.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : step.substr(eq + 1);
        try {
            if (name == "sync") {
                QFile file(QString::fromStdString(value));
                if (!file.open(QIODevice::ReadOnly)) {
                    std::printf("%s: no file\n", step.c_str());
                    return 3;
                }
                const QByteArray text = file.readAll();
                dbSync(0, 0, text.constData());
            } else if (name == "empresa") {
                setEmpresa(std::stod(value));
            } else if (name == "report") {
                report(0, value == "modal" ? 1 : 0);
                if (value != "modal")
                    closeWindows();
            } else if (name == "exit") {
                libExit();
            } else if (name == "remove") {
                if (!QFile::remove(QString::fromStdString(value)))
                    throw std::runtime_error("cannot remove " + value);
            } else {
                std::printf("%s: unknown step\n", step.c_str());
                return 3;
            }
            std::printf("%s: ok\n", name.c_str());
        } catch (const std::exception &e) {
            std::printf("%s: erro: %s\n", name.c_str(), e.what());
        }
    }
    std::printf("application: %s\n", applicationKind());
    dlclose(library);
    own.reset();
    return 0;
}
