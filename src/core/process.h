#pragma once

// What the command line tools need of the process and its console, one
// implementation per system (process_posix.cpp, process_windows.cpp).

#include <QString>

#include <optional>

namespace r20 {

// The process holds passwords: no core file or crash dump with its memory, and
// (where the system allows) no other process of the user may read it.
void protectProcessMemory();

// Text written to the console shows as written (UTF-8), accents included.
void setUpConsole();

// Reads one line from the user's terminal with echo off, after `prompt`;
// nullopt without a terminal. The line ends at the first new line, which is not kept.
std::optional<QString> readHiddenLine(const QString &prompt);

// Before Qt runs, in a program or the module: what the process must set for
// Qt on this system.
void prepareQt();

// The Qt platform, with its options, of the application the tools or the
// module create; null to keep Qt's default. A report must measure its text the
// same on every system. `headless`: no window is shown (fonts and pictures only).
const char *qtPlatform(bool headless);

} // namespace r20
