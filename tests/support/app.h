#pragma once

// The application object of a test program: one QApplication (widgets, fonts
// and printing need it), created on first use with the offscreen platform the
// tests run on, and deleted when the test program ends, while Qt's own statics
// still exist.

#include <QApplication>

namespace r20::test {

QApplication &app();

// The module's formats as a Brazilian plant sees them: decimal comma,
// thousands dot (what the report's totals print with).
void useBrazilianFormats();

} // namespace r20::test
