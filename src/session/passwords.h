#pragma once

// The two password settings of the module. Nothing holds them in the binary:
// each is read when needed, first from the environment, then from the INI file
// settingsFilePath() (core/settings.h, which owns the file and its rules);
// neither value ever appears in a message.
//
//   SenhaRole        env R20_SENHA_ROLE         key SenhaRole
//   SenhaUsuarioPDV  env R20_SENHA_USUARIO_PDV  key SenhaUsuarioPDV
//
// The settings file is refused while its group or other users have any access
// to it (like ssh with private keys).

#include <QString>

namespace r20::session {

// The role password, letters and digits only. Throws r20::Error when it is
// not configured, when the settings file is readable by others, or when the
// value holds anything but letters and digits. Registers the value as a secret.
QString SenhaRole();

// The password of the off-line point-of-sale user. Same sources and errors,
// without the character rule.
QString SenhaUsuarioPDV();

} // namespace r20::session
