#pragma once

// `r20 pdf`: the R20 report written to a PDF file without a window, through
// the same run as the report window's.

#include "cli.h"

#include <QCoreApplication>

#include <memory>

namespace r20::cli {

Command pdfCommand();
// `r20 xlsx` and `r20 csv`: the report's rows and totals as a table, same filters as `pdf`.
Command xlsxCommand();
Command csvCommand();

// The application object for a command line: `pdf`, `xlsx` and `csv` lay out text and so needs
// the GUI application (on the offscreen platform when none is chosen); the
// other commands need only the core one.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv);

} // namespace r20::cli
