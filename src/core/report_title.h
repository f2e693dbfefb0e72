#pragma once

// The report's title, which is also the module's name: the report window,
// every error box (the host's too) and every copy of a run carry it.

namespace r20 {

inline constexpr auto kTituloRelatorio = u"R20 - Rastreabilidade - Sintese de Produção (Desossa)";

} // namespace r20
