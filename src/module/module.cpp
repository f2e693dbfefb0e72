#include "module/module_inside.h"
#include "module/module_state.h"

#include "core/error.h"
#include "core/format_settings.h"
#include "lookup/C_PesquisaGlobal7.h"
#include "lookup/C_PesquisaGlobal7Report.h"
#include "module/connection_text.h"
#include "module/report_window.h"
#include "plantdb/plantdb.h"
#include "session/secrets.h"

#include <QApplication>
#include <QLocale>

#include <stdexcept>

namespace r20::module {

namespace {

// Every error leaving an export goes through here: a password that the
// connection, the driver or the role statement put into a message is masked.
template <class F>
void redactingErrors(F &&body)
{
    using session::redactSecrets;
    try {
        body();
    } catch (const Abort &) {
        throw;
    } catch (const SqlTranslateError &e) {
        throw SqlTranslateError(redactSecrets(e.message()), e.position());
    } catch (const DbError &e) {
        throw e.withText(redactSecrets(e.message()), redactSecrets(e.sql()));
    } catch (const Error &e) {
        throw Error(redactSecrets(e.message()));
    } catch (const std::exception &e) {
        throw std::runtime_error(redactSecrets(QString::fromUtf8(e.what())).toStdString());
    }
}

session::TGlobal_Library &globalLibrary()
{
    if (!session::Global_Library)
        throw Error(QStringLiteral("O módulo já foi liberado (LibExit)."));
    return *session::Global_Library;
}

} // namespace

// Created when the library is loaded, destroyed when it is unloaded.
static ModuleState g_state;

ModuleState &state() { return g_state; }

ModuleState::ModuleState()
{
    session::installSecretFilter();
    plantdb::install(); // the embedded plant's session objects; nothing is opened

    m_globalLibrary = std::make_unique<session::TGlobal_Library>();
    session::Global_Library = m_globalLibrary.get();

    // Widgets need the application object; a host without one gets the dialogs
    // from the first DBSyncXE, which creates it.
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        createLookupDialogs();

    // The module's own format settings: the separators of the module's locale, the short date dd/mm/yyyy.
    FormatSettings::setCurrent(FormatSettings::fromLocale(moduleLocale()));
}

ModuleState::~ModuleState()
{
    // Qt outlives this library: its message handler must not point into it.
    session::removeSecretFilter();
    if (m_released)
        return;
    // Unloaded without LibExit (outside the host's contract). The data module
    // is still released; widgets and the application object are let go
    // instead: Qt's own static objects may already be gone at this point, and
    // destroying a QApplication then crashes.
    std::unique_ptr<session::TGlobal_Library> library = std::move(m_globalLibrary);
    session::Global_Library = nullptr;
    library.reset();
    (void)m_pesquisaGlobal7.release();
    (void)m_pesquisaGlobal7Report.release();
    (void)m_ownApplication.release();
}

void ModuleState::ensureApplication()
{
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "r20module";
        static char *argv[] = {name, nullptr};
        m_ownApplication = std::make_unique<QApplication>(argc, argv);
    }
    if (!m_released && !m_pesquisaGlobal7)
        createLookupDialogs();
}

void ModuleState::adoptWindow(QWidget *window)
{
    std::erase_if(m_windows, [](const QPointer<QWidget> &w) { return w.isNull(); });
    m_windows.emplace_back(window);
}

void ModuleState::createLookupDialogs()
{
    // Their data sets name Global_Library->DBXConnection: the data module comes first.
    if (!m_globalLibrary || !qobject_cast<QApplication *>(QCoreApplication::instance()))
        return;
    m_pesquisaGlobal7 = std::make_unique<lookup::TF_PesquisaGlobal7>(m_globalLibrary->DBXConnection);
    m_pesquisaGlobal7->setObjectName(QStringLiteral("F_PesquisaGlobal7"));
    m_pesquisaGlobal7Report = std::make_unique<lookup::TF_PesquisaGlobal7Report>(m_globalLibrary->DBXConnection);
    m_pesquisaGlobal7Report->setObjectName(QStringLiteral("F_PesquisaGlobal7Report"));
}

void ModuleState::releaseLookupDialogs()
{
    // Each reference is cleared before its object goes.
    std::unique_ptr<lookup::TF_PesquisaGlobal7> single = std::move(m_pesquisaGlobal7);
    single.reset();
    std::unique_ptr<lookup::TF_PesquisaGlobal7Report> multiple = std::move(m_pesquisaGlobal7Report);
    multiple.reset();
}

void ModuleState::libExit()
{
    if (m_released)
        return;
    releaseLookupDialogs();
    std::unique_ptr<session::TGlobal_Library> library = std::move(m_globalLibrary);
    session::Global_Library = nullptr;
    library.reset(); // closes its connections

    // What the toolkit's finalization stands for here: the windows the module
    // still owns and the application object it created go now, while Qt is
    // whole; the library's unload may come during the process's exit.
    for (const QPointer<QWidget> &w : m_windows)
        delete w.data();
    m_windows.clear();
    m_ownApplication.reset();
    m_released = true;
}

namespace inside {

void dbSyncXE(const char *connectionText)
{
    redactingErrors([&] {
        g_state.ensureApplication();
        const ConnectionText text = ConnectionText::fromAnsi(QByteArray(connectionText ? connectionText : ""));
        session::TGlobal_Library &library = globalLibrary();
        db::ConnectionParams &params = library.DBXConnection.params();

        const QString password = text.value(QStringLiteral("PASSWORD"));
        session::registerSecret(password);
        params.setValue(QStringLiteral("Database"), text.value(QStringLiteral("SERVER NAME")));
        params.setValue(QStringLiteral("User_Name"), text.value(QStringLiteral("USER NAME")));
        params.setValue(QStringLiteral("Password"), password);

        const QString company = text.value(QStringLiteral("DEFAULT COMPANY"));
        if (company.isEmpty())
            params.remove(QStringLiteral("DEFAULT COMPANY"));
        else
            params.setValue(QStringLiteral("DEFAULT COMPANY"), company);

        library.DBXConnection.open();
    });
}

void setEmpresa(double codigo)
{
    redactingErrors([&] { session::runSetEmpresa(globalLibrary().DBXConnection, codigo); });
}

void openReport(bool modal)
{
    redactingErrors([&] {
        g_state.ensureApplication();
        if (!qobject_cast<QApplication *>(QCoreApplication::instance()))
            throw Error(QStringLiteral("O programa hospedeiro não tem interface gráfica (QApplication): "
                                       "a janela do relatório não pode ser aberta."));
        openReportWindow(modal);
    });
}

void libExit() { g_state.libExit(); }

} // namespace inside

} // namespace r20::module
