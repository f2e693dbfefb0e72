#pragma once

// Printing laid-out pages on a printer, and the print dialog. The engine's
// widgets library: the core (render.h) prints nothing and links no widgets.

class QPrinter;
class QWidget;

namespace r20::engine {

class ReportDocument;

// Prints the pages in the printer's page range (all when none is set), laying
// them out as needed; printing to a PDF file goes through the safe-write path.
// Throws r20::Error when the printer cannot be opened or the file written.
void print(ReportDocument &document, QPrinter &printer);

// Shows the print dialog (printer, page range, copies, print to file when the
// report allows it) and prints; false when the user cancels.
bool printWithDialog(ReportDocument &document, QWidget *parent = nullptr);

} // namespace r20::engine
