#pragma once

// Secrets (connection password, role password, the off-line user's password)
// must never reach a log, an error message or a tool's output. Every place that
// learns one registers it here; redactSecrets() masks the values of the usual
// "PASSWORD=..." / "PWD={...}" / "IDENTIFIED BY ..." forms and the registered
// values, in any letter case, where they stand as a token of their own (never inside a word or a
// path, which would garble the message and show where the password is), and
// the Qt message filter runs every qDebug/qWarning/... text through it.

#include <QString>

namespace r20::session {

inline constexpr char16_t kRedacted[] = u"****";

// Remembers `secret` for redaction (values shorter than 3 characters are only
// caught by the patterns: masking them everywhere would garble every message).
// The list should hold the secrets in use only: forget one that is replaced.
void registerSecret(const QString &secret);
void forgetSecret(const QString &secret);
void forgetSecrets();

QString redactSecrets(QString text);

// Installs the Qt message handler that redacts before passing the message on
// to the handler that was in place. Idempotent. removeSecretFilter() puts the
// previous handler back; a library that installed the filter must remove it
// before it is unloaded.
void installSecretFilter();
void removeSecretFilter();

} // namespace r20::session
