#pragma once

// Deployment settings of the module: each is read when needed, first from an
// environment variable, then from a key of the INI file settingsFilePath().
// The file is refused while its group or other users have any access to it
// (like ssh with private keys), since it may hold passwords.

#include <QString>

namespace r20 {

// <the user's configuration folder>/r20/r20.ini (QStandardPaths::GenericConfigLocation,
// so XDG_CONFIG_HOME moves it).
QString settingsFilePath();

// The value of the environment variable envName when it is set and not empty,
// else the value of `key` in the settings file; empty when neither gives one.
// Throws r20::Error when the file exists but is open to others or unreadable.
QString deploymentSetting(const char *envName, const QString &key);

// The message for a setting that neither source gives.
QString missingSettingMessage(const char *envName, const QString &key);

} // namespace r20
