#pragma once

// The layout of the R20 report as data for the engine: `ppRelatorio` with its
// bands, groups and objects, and the two entries sub-reports inside the
// production-order header. Events are left unset; the report logic wires them.

#include "engine/model.h"

#include <memory>

namespace r20::report {

// Pipelines the definition names; the caller binds them.
inline constexpr auto kPipelineRelatorio = "PipelineRelatorio";
inline constexpr auto kPipelineEntradas = "ppBDEPipeline1";
inline constexpr auto kPipelineTotalPorHabilit = "ppRelEntrTotalPorHabilit";

std::unique_ptr<engine::Report> buildRelatorio();

} // namespace r20::report
