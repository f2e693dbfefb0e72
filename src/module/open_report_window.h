#pragma once

namespace r20::module {

// Opens the report window for the report export: modal (shown, then released
// when closed) or not (left open, owned by the module until it closes or the
// library unloads).
void openReportWindow(bool modal);

} // namespace r20::module
