#pragma once

// Users and roles of the embedded plant. Passwords are kept only as salted
// argon2id hashes (libsodium's crypto_pwhash_str); nothing here logs, prints or
// puts a password in an error message.

#include <QString>

#include <optional>
#include <vector>

namespace r20::db::sqlite {
class Database;
}

namespace r20::plantdb {

// Work factor of a new hash. Minimal is for tests only: the hash records its
// own cost, so verification of either kind works the same.
enum class HashCost { Interactive, Minimal };

QString hashPassword(const QString &password, HashCost cost);
bool verifyPassword(const QString &hash, const QString &password);

// Oracle-style user and role names: a letter, then letters, digits, _, $ or #;
// at most 30 characters. Compared in upper case.
bool isValidUserName(const QString &name);
// The role password (the module's SenhaRole setting): letters and digits only.
bool isValidRolePassword(const QString &password);

// The role the module enables after each connect.
inline constexpr const char *kModuleRole = "VANDO_USER";

// Adds a user (name stored upper case) granted the module's role. companies:
// the companies the user may see (VANDO.EMPRESAS_PERMITIDAS); nullopt = all.
// Throws Error for an invalid name or empty password, DbError when the user exists.
void createUser(db::sqlite::Database &db, const QString &name, const QString &password, HashCost cost,
                const std::optional<std::vector<qint64>> &companies = std::nullopt);

// Creates or replaces a role and its password. Throws Error for an invalid password.
void createRole(db::sqlite::Database &db, const QString &role, const QString &password, HashCost cost);

void grantRole(db::sqlite::Database &db, const QString &user, const QString &role);

} // namespace r20::plantdb
