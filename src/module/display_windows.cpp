#include "module/display.h"

#include <windows.h>

namespace r20::module {

std::optional<QString> missingDisplay()
{
    // A service, or a program started by the task scheduler without a logged
    // on user, runs in a window station that no one sees: a window there
    // would wait for a user who never comes.
    HWINSTA station = GetProcessWindowStation();
    USEROBJECTFLAGS flags{};
    if (station && GetUserObjectInformationW(station, UOI_FLAGS, &flags, sizeof flags, nullptr)
        && !(flags.dwFlags & WSF_VISIBLE))
        return QStringLiteral("Não há tela disponível para abrir a janela do relatório: o programa roda sem "
                              "área de trabalho visível (como serviço ou tarefa agendada).");
    return std::nullopt;
}

} // namespace r20::module
