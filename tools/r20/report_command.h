#pragma once

// The report commands of r20: `r20 pdf`, `r20 xlsx`, `r20 csv`, one for each
// output format of the report (report/output_formats.h), which writes the R20
// report to a file without a window through the same run as the report
// window's. A variant of a format (PDF/A) is an option of its command.

#include "cli.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace r20::cli {

// In the format table's order.
std::vector<Command> reportCommands();

// The application object for a command line: a report command lays out text
// and so needs the GUI application (on the offscreen platform when none is
// chosen); the other commands need only the core one.
std::unique_ptr<QCoreApplication> makeApplication(int &argc, char **argv);

} // namespace r20::cli
