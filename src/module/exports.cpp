// The export layer: nothing but the host's calling conventions around the
// module's inside (see r20module.h for the conventions and for how an error
// reaches the host). Keep it free of Qt and of logic: it is also built with -m32.

#include "module/host_errors.h"
#include "module/module_inside.h"
#include "module/r20module.h"

using r20::module::runForHost;
namespace inside = r20::module::inside;

extern "C" {

R20_EXPORT void R20_REGISTER DBSyncXE(uint32_t, uint32_t, const char *connectionText)
{
    runForHost([](void *text) { inside::dbSyncXE(static_cast<const char *>(text)); },
               const_cast<char *>(connectionText));
}

R20_EXPORT void R20_STDCALL SetEmpresa(double codigo)
{
    runForHost([](void *value) { inside::setEmpresa(*static_cast<double *>(value)); }, &codigo);
}

R20_EXPORT void R20_REGISTER Ex_F_RRastreabilidadeSinteseDesossaV6(uint32_t, uint8_t modal)
{
    bool isModal = modal != 0;
    runForHost([](void *flag) { inside::openReport(*static_cast<bool *>(flag)); }, &isModal);
}

R20_EXPORT void R20_PLAIN LibExit(void)
{
    runForHost([](void *) { inside::libExit(); }, nullptr);
}

} // extern "C"
