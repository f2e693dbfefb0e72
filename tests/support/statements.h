#pragma once

// The statements the module sends, for the translator's and the plant's tests:
// the report's own, read from the library as the report reads them, and the
// translator's cases in tests/sql/corpus. A case may stand on the report's
// texts: "{{name}}" in it is the report's statement name, "{{name@piece}}" one
// of its pieces, so that no test holds a copy of them.

#include "test_printers.h"

#include <QString>

#include <utility>
#include <vector>

namespace r20::test {

// Every statement as {file name, text}, sorted by name: the report's as
// "<name>.sql" (e.g. "relatorio_principal.sql"), then the translator's cases.
std::vector<std::pair<QString, QString>> corpus();

// One of them by file name; a name that is not there fails the test.
QString corpus(const QString &file);

// A text with its "{{name}}" and "{{name@piece}}" replaced by the report's texts.
QString withReportTexts(const QString &text);

} // namespace r20::test
