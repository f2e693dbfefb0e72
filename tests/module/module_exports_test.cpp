// The built library as the host sees it: loaded with dlopen, four exports
// resolved by name and called in the host's order.

#include "module/r20module.h"

#include "plant.h"
#include "test_printers.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <QWidget>

#include <dlfcn.h>

#include <gtest/gtest.h>

#include <exception>
#include <string>

using namespace r20;

// LeakSanitizer's exit check walks every thread's dynamic TLS. With the module
// and the Qt plugins it brings loaded through dlopen, glibc 2.36 leaves a slot
// there that the check cannot read, and the tracer dies before it reports
// anything. The heap and the stacks are still searched; only TLS is left out,
// so what only TLS points to (GLib's per-thread data, dlerror's message) is
// not a leak.
extern "C" const char *__lsan_default_options() { return "use_tls=0"; }
extern "C" const char *__lsan_default_suppressions()
{
    return "leak:libglib\nleak:_dlerror_run\nleak:_dl_exception_create_format\n";
}

namespace {

struct Module {
    void *handle = nullptr;
    DBSyncXE_fn DBSyncXE = nullptr;
    SetEmpresa_fn SetEmpresa = nullptr;
    Ex_F_RRastreabilidadeSinteseDesossaV6_fn report = nullptr;
    LibExit_fn LibExit = nullptr;
};

Module &module()
{
    static Module m = [] {
        Module m;
        m.handle = dlopen(R20_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
        if (!m.handle)
            return m;
        m.DBSyncXE = reinterpret_cast<DBSyncXE_fn>(dlsym(m.handle, "DBSyncXE"));
        m.SetEmpresa = reinterpret_cast<SetEmpresa_fn>(dlsym(m.handle, "SetEmpresa"));
        m.report = reinterpret_cast<Ex_F_RRastreabilidadeSinteseDesossaV6_fn>(
            dlsym(m.handle, "Ex_F_RRastreabilidadeSinteseDesossaV6"));
        m.LibExit = reinterpret_cast<LibExit_fn>(dlsym(m.handle, "LibExit"));
        return m;
    }();
    return m;
}

std::string connectionText(const QString &server, const char *user, const char *password, const char *company = nullptr)
{
    std::string t = "SERVER NAME=" + server.toStdString() + "\r\nUSER NAME=" + user + "\r\nPASSWORD=" + password + "\r\n";
    if (company)
        t += std::string("DEFAULT COMPANY=") + company + "\r\n";
    return t;
}

// Runs f, returns the message of the std::exception it throws ("" when none).
template <class F>
std::string errorOf(F &&f)
{
    try {
        f();
    } catch (const std::exception &e) {
        return e.what();
    }
    return {};
}

int visibleWindows()
{
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        n += w->isVisible() ? 1 : 0;
    return n;
}

class ModuleExportsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("R20_SENHA_ROLE", test::kRolePassword);
        ASSERT_NE(module().handle, nullptr) << dlerror();
        ASSERT_TRUE(module().DBSyncXE && module().SetEmpresa && module().report && module().LibExit);
    }
    test::Plant plant{{.rows = test::PlantRows::Companies}};
};

} // namespace

TEST_F(ModuleExportsTest, OnlyTheFourExportsAreVisible)
{
    // Nothing of the inside leaks into the host's symbol space.
    EXPECT_EQ(dlsym(module().handle, "_ZN3r207session14Global_LibraryE"), nullptr);
    EXPECT_EQ(dlsym(module().handle, "_ZN3r206module6inside8dbSyncXEEPKc"), nullptr);
}

TEST_F(ModuleExportsTest, FailuresLeaveTheExportAsExceptionsWithoutThePassword)
{
    const struct {
        const char *name;
        std::string text;
        const char *code;
    } cases[] = {
        {"wrong password", connectionText(plant.path, "INSPETOR", "Wrong=Pass=1"), "ORA-01017"},
        {"blank before =", "SERVER NAME =" + plant.path.toStdString() + "\r\nUSER NAME=INSPETOR\r\nPASSWORD=Senha=Secreta=42\r\n",
         "ORA-12162"},
        {"missing plant", connectionText(plant.path + QStringLiteral(".missing"), "INSPETOR", "Senha=Secreta=42"), "ORA-12154"},
    };
    for (const auto &c : cases) {
        const std::string message = errorOf([&] { module().DBSyncXE(0, 0, c.text.c_str()); });
        EXPECT_NE(message.find(c.code), std::string::npos) << c.name << ": " << message;
        EXPECT_EQ(message.find("Senha=Secreta=42"), std::string::npos) << c.name;
        EXPECT_EQ(message.find("Wrong=Pass=1"), std::string::npos) << c.name;
    }
}

TEST_F(ModuleExportsTest, TheHostsOrderRunsEndToEnd)
{
    const std::string text = connectionText(plant.path, "inspetor", "Senha=Secreta=42");
    ASSERT_EQ(errorOf([&] { module().DBSyncXE(0, 0, text.c_str()); }), "");
    EXPECT_EQ(QCoreApplication::instance(), nullptr); // connecting needs no application object

    EXPECT_EQ(errorOf([] { module().SetEmpresa(12); }), "");
    EXPECT_NE(errorOf([] { module().SetEmpresa(77); }).find("ORA-20001"), std::string::npos);

    // Modal: the export returns once the window is closed. The module creates
    // the application object for its first window.
    static int seenModal = 0;
    qAddPreRoutine([] {
        QTimer::singleShot(0, [] {
            seenModal = visibleWindows();
            for (QWidget *w : QApplication::topLevelWidgets())
                if (w->isVisible())
                    w->close();
        });
    });
    module().report(0, 0x01);
    ASSERT_NE(qobject_cast<QApplication *>(QCoreApplication::instance()), nullptr);
    EXPECT_EQ(seenModal, 1);
    EXPECT_EQ(visibleWindows(), 0);

    // The application the module made speaks Brazilian Portuguese: Qt's own
    // buttons and dialogs, and, in a process without regional settings (the
    // tests run under C.UTF-8), the default locale with its Sunday-first calendar.
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancelar"));
    EXPECT_EQ(QCoreApplication::translate("QPrintDialog", "Print"), QStringLiteral("Imprimir"));
    if (QLocale::system().language() == QLocale::C) {
        EXPECT_EQ(QLocale().name(), QStringLiteral("pt_BR"));
        EXPECT_EQ(QLocale().firstDayOfWeek(), Qt::Sunday);
        EXPECT_EQ(QLocale().standaloneMonthName(12), QStringLiteral("dezembro"));
    }

    // Not modal: the window stays open after the export returns.
    module().report(0, 0x00);
    EXPECT_EQ(visibleWindows(), 1);
    for (QWidget *w : QApplication::topLevelWidgets())
        w->close();
    QCoreApplication::processEvents();

    module().LibExit();
    EXPECT_NO_THROW(module().LibExit()); // the second call releases nothing
    // The process's default locale is the host's again.
    EXPECT_EQ(QLocale(), QLocale::system());
}
