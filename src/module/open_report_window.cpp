#include "module/open_report_window.h"

#include "core/error.h"
#include "module/module_state.h"
#include "report_window/filter_window.h"

#include <Qt>

namespace r20::module {

void openReportWindow(bool modal)
{
    if (!session::Global_Library)
        throw Error(QStringLiteral("A conexão com o banco de dados está fechada."));
    // The report's own opening: a new window, the server and local clocks,
    // and for a modal call the 3-hour rule; a modal window is gone when it returns.
    report::TF_RRastreabilidadeSinteseDesossaV6 *window = report::Ex_F_RRastreabilidadeSinteseDesossaV6(
        modal, session::Global_Library->DBXConnection, state().F_PesquisaGlobal7Report());
    if (!window)
        return;
    window->setAttribute(Qt::WA_DeleteOnClose);
    state().adoptWindow(window);
}

} // namespace r20::module
