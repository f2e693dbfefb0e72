#pragma once

// The module's lifetime: what the library's load creates, what the exports
// reach, what LibExit and the unload release.

#include "session/U_Global_Library.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QApplication;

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

    // Creates a QApplication when the host has none (the first DBSyncXE), then
    // the lookup dialogs if they are not there yet.
    void ensureApplication();

    // A non-modal window the module keeps until it closes or the library unloads.
    void adoptWindow(QWidget *window);

    // Releases the lookup dialogs, then Global_Library, then the windows the
    // module still owns and the application object it created; a second call
    // finds nothing.
    void libExit();
    bool released() const noexcept { return m_released; }

private:
    void createLookupDialogs();
    void releaseLookupDialogs();

    std::unique_ptr<QApplication> m_ownApplication;
    std::unique_ptr<session::TGlobal_Library> m_globalLibrary;
    // F_PesquisaGlobal7 (single choice) and F_PesquisaGlobal7Report (multiple
    // choice): from the lookup layer's dialog classes once they exist; the
    // module-wide references of those names point at these objects.
    std::unique_ptr<QWidget> m_pesquisaGlobal7;
    std::unique_ptr<QWidget> m_pesquisaGlobal7Report;
    std::vector<QPointer<QWidget>> m_windows;
    bool m_released = false;
};

ModuleState &state();

} // namespace r20::module
