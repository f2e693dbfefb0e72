#pragma once

// The fonts a report needs, checked before a run lays out its first page.

namespace r20::engine {

class Report;

// Every font the report (and its sub-reports) uses must resolve to that
// family or to a metric-compatible substitute (Arial -> Liberation Sans);
// throws r20::Error naming the font otherwise.
void checkFonts(const Report &report);

} // namespace r20::engine
