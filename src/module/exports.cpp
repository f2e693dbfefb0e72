// The export layer: nothing but the host's calling conventions around the
// module's inside (see r20module.h for the conventions and why exceptions
// propagate). Keep it free of Qt and of logic: it is also built with -m32.

#include "module/r20module.h"
#include "module/module_inside.h"

extern "C" {

R20_EXPORT void R20_REGISTER DBSyncXE(uint32_t, uint32_t, const char *connectionText)
{
    r20::module::inside::dbSyncXE(connectionText);
}

R20_EXPORT void R20_STDCALL SetEmpresa(double codigo) { r20::module::inside::setEmpresa(codigo); }

R20_EXPORT void R20_REGISTER Ex_F_RRastreabilidadeSinteseDesossaV6(uint32_t, uint8_t modal)
{
    r20::module::inside::openReport(modal != 0);
}

R20_EXPORT void R20_PLAIN LibExit(void) { r20::module::inside::libExit(); }

} // extern "C"
