#pragma once

// How a failure inside an export reaches the host. On Linux the host is our
// own C++ program and the C++ exception propagates (host_errors_posix.cpp).
// On Windows no C++ exception may leave the library: the host's frames are
// not ours, and 32-bit MinGW's unwinder cannot pass them. There the export
// catches it and raises a Windows structured exception carrying the message
// (host_errors_windows.cpp; its code and arguments are in r20module.h).
// Qt-free: the export layer is also built for the calling-convention test.

namespace r20::module {

using ExportBody = void (*)(void *context);

// Runs body(context) as an export's work and hands any failure to the host.
void runForHost(ExportBody body, void *context);

} // namespace r20::module
