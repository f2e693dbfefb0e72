#include "module/module_inside.h"
#include "module/module_state.h"

#include "core/error.h"
#include "core/format_settings.h"
#include "core/process.h"
#include "core/qt_translations.h"
#include "lookup/single_lookup.h"
#include "lookup/multi_lookup.h"
#include "module/connection_text.h"
#include "module/display.h"
#include "module/open_report_window.h"
#include "plantdb/plantdb.h"
#include "session/secrets.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QLocale>
#include <QTranslator>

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

[[noreturn]] void throwReleased() { throw Error(QStringLiteral("O módulo já foi liberado (LibExit).")); }

session::TGlobal_Library &globalLibrary()
{
    if (!session::Global_Library)
        throwReleased();
    return *session::Global_Library;
}

} // namespace

// Created when the library is loaded, destroyed when it is unloaded.
static ModuleState g_state;

ModuleState &state() { return g_state; }

ModuleState::ModuleState()
{
    prepareQt();
    session::installSecretFilter();
    plantdb::install(); // the embedded plant's session objects; nothing is opened

    m_globalLibrary = std::make_unique<session::TGlobal_Library>();
    session::Global_Library = m_globalLibrary.get();

    // The module speaks Brazilian Portuguese where the process has no regional
    // settings; widgets made from now on (calendars, dialogs) follow it.
    QLocale::setDefault(moduleLocale());

    // Widgets need the application object; a host without one gets the dialogs
    // from the first report export, which creates it. Connecting needs none.
    if (qobject_cast<QApplication *>(QCoreApplication::instance())) {
        installQtTranslations();
        createLookupDialogs();
    }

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
    (void)m_qtTranslations.release();
    (void)m_ownApplication.release();
}

void ModuleState::ensureWidgets()
{
    if (m_released)
        throwReleased();
    QCoreApplication *app = QCoreApplication::instance();
    if (!app) {
        // Qt would end the whole host process if it found no display.
        if (const std::optional<QString> problem = missingDisplay())
            throw Error(*problem);
        static int argc = 1;
        static char name[] = "r20module";
        static char option[] = "-platform";
        static QByteArray platform;
        static char *argv[] = {name, nullptr, nullptr, nullptr};
        if (const char *wanted = qtPlatform(false); wanted && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            platform = wanted;
            argv[1] = option;
            argv[2] = platform.data();
            argc = 3;
        }
        m_ownApplication = std::make_unique<QApplication>(argc, argv);
    } else if (!qobject_cast<QApplication *>(app)) {
        throw Error(QStringLiteral("O programa hospedeiro não tem interface gráfica (QApplication): "
                                   "a janela do relatório não pode ser aberta."));
    }
    if (!m_qtTranslations && !m_qtTranslationsMissing)
        installQtTranslations();
    if (!m_pesquisaGlobal7)
        createLookupDialogs();
}

void ModuleState::installQtTranslations()
{
    if (!QCoreApplication::instance())
        return;
    auto translator = std::make_unique<QTranslator>();
    // Without the translations package Qt's texts stay in English; nothing else changes.
    if (!loadQtTranslations(*translator)) {
        qWarning("r20: traduções do Qt em português (qtbase_pt_BR.qm) não encontradas; instale qt6-translations-l10n");
        m_qtTranslationsMissing = true;
        return;
    }
    QCoreApplication::installTranslator(translator.get());
    m_qtTranslations = std::move(translator);
}

void ModuleState::removeQtTranslations()
{
    if (m_qtTranslations && QCoreApplication::instance())
        QCoreApplication::removeTranslator(m_qtTranslations.get());
    m_qtTranslations.reset();
}

void ModuleState::connect(const QByteArray &connectionText)
{
    if (m_released)
        throwReleased();
    session::TGlobal_Library &library = globalLibrary();
    db::Connection &connection = library.DBXConnection;
    // The same text again leaves the session as it is; another text ends it
    // and opens the new one, whose failure leaves the connection closed.
    // Only a digest of the text is kept: it holds the password.
    const QByteArray digest = QCryptographicHash::hash(connectionText, QCryptographicHash::Sha256);
    if (connection.isOpen() && digest == m_connectionDigest)
        return;
    connection.close();
    m_connectionDigest.clear();

    const ConnectionText text = ConnectionText::fromAnsi(connectionText);
    const QString password = text.value(QStringLiteral("PASSWORD"));
    // Only the password in use is masked: the previous one is no secret of this session any more.
    if (password != m_password)
        session::forgetSecret(m_password);
    m_password = password;
    session::registerSecret(password);

    db::ConnectionParams &params = connection.params();
    params.setValue(QStringLiteral("Database"), text.value(QStringLiteral("SERVER NAME")));
    params.setValue(QStringLiteral("User_Name"), text.value(QStringLiteral("USER NAME")));
    params.setValue(QStringLiteral("Password"), password);

    const QString company = text.value(QStringLiteral("DEFAULT COMPANY"));
    if (company.isEmpty())
        params.remove(QStringLiteral("DEFAULT COMPANY"));
    else
        params.setValue(QStringLiteral("DEFAULT COMPANY"), company);

    connection.open();
    m_connectionDigest = digest;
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
    removeQtTranslations();
    QLocale::setDefault(m_hostLocale);
    m_ownApplication.reset();
    m_connectionDigest.clear();
    m_password.clear();
    session::forgetSecrets();
    m_released = true;
}

namespace inside {

void dbSyncXE(const char *connectionText)
{
    redactingErrors([&] { g_state.connect(QByteArray(connectionText ? connectionText : "")); });
}

void setEmpresa(double codigo)
{
    redactingErrors([&] { session::runSetEmpresa(globalLibrary().DBXConnection, codigo); });
}

void openReport(bool modal)
{
    redactingErrors([&] {
        g_state.ensureWidgets();
        openReportWindow(modal);
    });
}

void libExit() { g_state.libExit(); }

} // namespace inside

} // namespace r20::module
