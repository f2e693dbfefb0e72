#pragma once

// Whether this process could create its QApplication without Qt aborting it.
// Qt ends the process (qFatal) when no platform plugin can be initialised,
// so the module asks first and raises an error to the host instead.

#include <QString>

#include <optional>

namespace r20::module {

// Empty when a QApplication can be created here; otherwise why not, in
// words for the user. On Linux it follows Qt's own choice of platform
// (QT_QPA_PLATFORM, XDG_SESSION_TYPE, then xcb) and tries each candidate as Qt
// would: the plugin must be installed and, for xcb and wayland, the display
// must accept a connection; platforms it cannot check are not taken
// (display_posix.cpp). On Windows the process must have a visible desktop
// (display_windows.cpp).
std::optional<QString> missingDisplay();

} // namespace r20::module
