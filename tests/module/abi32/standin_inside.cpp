// A recording stand-in for the module's inside: what the exports handed over.

#include "module/module_inside.h"

#include <cstring>
#include <stdexcept>
#include <string>

namespace standin {
std::string text;
double empresa = 0;
int modal = -1;
int libExitCalls = 0;
} // namespace standin

namespace r20::module::inside {

void dbSyncXE(const char *connectionText)
{
    if (connectionText && std::strcmp(connectionText, "THROW") == 0)
        throw std::runtime_error("stand-in failure");
    standin::text = connectionText ? connectionText : "(null)";
}

void setEmpresa(double codigo) { standin::empresa = codigo; }

void openReport(bool modal) { standin::modal = modal ? 1 : 0; }

void libExit() { ++standin::libExitCalls; }

} // namespace r20::module::inside
