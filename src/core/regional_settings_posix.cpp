/*
 * Treats Qt's C locale as no regional settings and passes on others unchanged.
 */
#include "core/regional_settings.h"

namespace r20 {

std::optional<QLocale> systemRegionalSettings()
{
    const QLocale system = QLocale::system();
    if (system.language() == QLocale::C)
        return std::nullopt;
    return system;
}

} // namespace r20
