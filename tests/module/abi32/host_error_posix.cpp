// On Linux the export lets the C++ exception propagate to the caller.

#include "module/r20module.h"

#include <cstring>
#include <stdexcept>

bool errorReachesCaller(DBSyncXE_fn fn)
{
    try {
        fn(0, 0, "THROW");
    } catch (const std::exception &e) {
        return std::strcmp(e.what(), "stand-in failure") == 0;
    }
    return false;
}
