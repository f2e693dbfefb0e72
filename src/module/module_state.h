#pragma once

// The module's lifetime: what the library's load creates, what the exports
// reach, what LibExit and the unload release.

#include "session/global_library.h"

#include <QLocale>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QApplication;
class QTranslator;

namespace r20::lookup {
class TF_PesquisaGlobal7;
class TF_PesquisaGlobal7Report;
} // namespace r20::lookup

namespace r20::module {

class ModuleState {
public:
    // The module start: format settings, the secret filter for Qt messages,
    // the embedded plant's session objects, Global_Library, and the lookup
    // dialogs when an application object already exists. No database access.
    ModuleState();
    // The unload: removes the message filter; after a missing LibExit it
    // still releases the data module (widgets cannot be destroyed safely then).
    ~ModuleState();
    ModuleState(const ModuleState &) = delete;
    ModuleState &operator=(const ModuleState &) = delete;

    // What a window needs: a QApplication (the module's own when the host has
    // no application object and a display is usable), then the lookup dialogs
    // if they are not there yet. Throws r20::Error after LibExit, without a
    // usable display, or in a host whose application object has no widgets.
    void ensureWidgets();

    // DBSyncXE: the same text on an open connection changes nothing; any
    // other closes the connection, then opens it with the new text. Only the
    // password in use stays among the masked secrets. Throws after LibExit.
    void connect(const QByteArray &connectionText);

    // A non-modal window the module keeps until it closes or the library unloads.
    void adoptWindow(QWidget *window);

    // Releases the lookup dialogs, then Global_Library, then the windows the
    // module still owns and the application object it created, and forgets
    // the secrets; a second call finds nothing.
    void libExit();
    bool released() const noexcept { return m_released; }

    // The module-wide lookup dialogs F_PesquisaGlobal7 and F_PesquisaGlobal7Report:
    // hidden, from load (or, in a host without an application object, the
    // first report export) to LibExit; null outside that time. The report window
    // gets F_PesquisaGlobal7Report from here.
    lookup::TF_PesquisaGlobal7 *F_PesquisaGlobal7() const noexcept { return m_pesquisaGlobal7.get(); }
    lookup::TF_PesquisaGlobal7Report *F_PesquisaGlobal7Report() const noexcept { return m_pesquisaGlobal7Report.get(); }

private:
    void createLookupDialogs();
    void releaseLookupDialogs();
    // Qt's own Brazilian Portuguese texts (dialogs, buttons, calendar), in the
    // application object the module created or the host's, until LibExit.
    void installQtTranslations();
    void removeQtTranslations();

    std::unique_ptr<QApplication> m_ownApplication;
    std::unique_ptr<session::TGlobal_Library> m_globalLibrary;
    std::unique_ptr<lookup::TF_PesquisaGlobal7> m_pesquisaGlobal7;
    std::unique_ptr<lookup::TF_PesquisaGlobal7Report> m_pesquisaGlobal7Report;
    std::vector<QPointer<QWidget>> m_windows;
    std::unique_ptr<QTranslator> m_qtTranslations;
    bool m_qtTranslationsMissing = false;
    QLocale m_hostLocale; // the process's default locale before the module's
    QByteArray m_connectionDigest; // SHA-256 of the open connection's text; empty when closed
    QString m_password;
    bool m_released = false;
};

ModuleState &state();

} // namespace r20::module
