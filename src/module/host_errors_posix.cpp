/*
 * Calls the body directly, so its exceptions propagate to the host.
 */
#include "module/host_errors.h"

namespace r20::module {

void runForHost(ExportBody body, void *context) { body(context); }

} // namespace r20::module
