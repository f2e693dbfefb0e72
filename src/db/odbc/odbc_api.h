#pragma once

// The system's ODBC API: unixODBC on Linux, the system's odbc32 on Windows,
// whose headers expect the Windows types to be declared first.

#if defined(_WIN32)
#include <windows.h>
#endif

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>
