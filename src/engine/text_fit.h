#pragma once

// Measuring a text as the layout prints it, for report code that fits a text
// into a number of lines before the run (a long filter caption).

#include "engine/model.h"

namespace r20::engine {

// The lines `text` takes when `object` (a label or data text of `report`)
// prints it: one in a fixed box, else as many as it wraps into at the band's
// edge. Throws r20::Error when the object's font does not resolve.
int printedLineCount(const Report &report, const PrintObject &object, const QString &text);

} // namespace r20::engine
