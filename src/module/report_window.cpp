#include "module/report_window.h"

#include "module/module_state.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

namespace r20::module {

namespace {

// Stand-in until the report's filter window exists: a plain window with the
// report's title, so the host's whole flow (modal and not) can run end to end.
std::unique_ptr<QDialog> createPlaceholderWindow()
{
    auto window = std::make_unique<QDialog>();
    window->setObjectName(QStringLiteral("F_RRastreabilidadeSinteseDesossaV6"));
    window->setWindowTitle(QStringLiteral("R20 - Rastreabilidade - Sintese de Produção (Desossa)"));
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(new QLabel(QStringLiteral("R20 - Rastreabilidade - Sintese de Produção (Desossa)"), window.get()));
    window->resize(480, 160);
    return window;
}

} // namespace

void openReportWindow(bool modal)
{
    // THE call site of the report window: replace createPlaceholderWindow() by
    // the report's TF_RRastreabilidadeSinteseDesossaV6 (its own steps of the
    // export, the modal clock check included, come with it).
    std::unique_ptr<QDialog> window = createPlaceholderWindow();

    if (modal) {
        window->exec();
        return; // released here, when the user closed it
    }
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    state().adoptWindow(window.release());
}

} // namespace r20::module
