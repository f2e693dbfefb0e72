#pragma once

// The user's regional settings as the system gives them, one implementation
// per system (regional_settings_posix.cpp, regional_settings_windows.cpp).

#include <QLocale>

#include <optional>

namespace r20 {

// The system's locale; nullopt where the process has no regional settings:
// the C or POSIX locale on Linux, and the same under Wine, whose Windows
// locale then stands in for the missing one.
std::optional<QLocale> systemRegionalSettings();

} // namespace r20
