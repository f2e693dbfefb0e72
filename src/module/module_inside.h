#pragma once

// What the exports call: the module's inside, behind a Qt-free interface so
// the export layer builds for 32-bit x86 against a stand-in as well.

namespace r20::module::inside {

void dbSyncXE(const char *connectionText);
void setEmpresa(double codigo);
void openReport(bool modal);
void libExit();

} // namespace r20::module::inside
