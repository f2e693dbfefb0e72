#pragma once

// Qt's own messages (warnings about the session, fonts, the platform) are
// for developers. A tool that a user runs from a terminal, cron or su keeps
// them off the user's standard error; QT_LOGGING_RULES or R20_QT_MESSAGES=1
// bring them back. Fatal messages are always written.

namespace r20 {

// Installs the message handler that drops Qt's non-fatal messages, unless
// they were asked for. For the tools' main(), before the application object.
void keepQtMessagesForDevelopers();

} // namespace r20
