/*
 * Creates the users, roles and grants that the login and SET ROLE check, and hashes and verifies
 * their passwords with libsodium. createUser and createRole validate their input before they
 * write, store names in upper case and keep only the password's hash. createUser ends by granting
 * the module's role through grantRole, but the role itself comes from createRole.
 */
#include "plantdb/users.h"

#include "core/error.h"
#include "db/sqlite/sqlite_database.h"

#include <QRegularExpression>

#include <sodium.h>

namespace r20::plantdb {

namespace {

void ensureSodium()
{
    // sodium_init returns 1 when the library is already initialised, so only a negative result is
    // a failure. The static runs it once and keeps the outcome for the life of the process.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw Error(QStringLiteral("A libsodium não pôde ser iniciada"));
}

// Holds the UTF-8 bytes of a secret and wipes them when done.
class SecretBytes {
public:
    explicit SecretBytes(const QString &text) : m_bytes(text.toUtf8()) {}
    ~SecretBytes() { sodium_memzero(m_bytes.data(), std::size_t(m_bytes.size())); }
    // Copying is barred because QByteArray shares its buffer: with a second owner, data() in the
    // destructor would detach and wipe a fresh copy instead of the original bytes.
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;
    const char *data() const { return m_bytes.constData(); }
    unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

} // namespace

QString hashPassword(const QString &password, HashCost cost)
{
    ensureSodium();
    const SecretBytes secret(password);
    char out[crypto_pwhash_STRBYTES];
    const unsigned long long ops =
        cost == HashCost::Interactive ? crypto_pwhash_OPSLIMIT_INTERACTIVE : crypto_pwhash_OPSLIMIT_MIN;
    const std::size_t mem = cost == HashCost::Interactive ? crypto_pwhash_MEMLIMIT_INTERACTIVE : crypto_pwhash_MEMLIMIT_MIN;
    if (crypto_pwhash_str_alg(out, secret.data(), secret.size(), ops, mem, crypto_pwhash_ALG_ARGON2ID13) != 0)
        throw Error(QStringLiteral("Memória insuficiente ao calcular o hash de uma senha"));
    // The result is a zero-terminated ASCII string that carries its own salt and cost settings.
    // That is why verifyPassword needs no HashCost and hashes made at different costs can stand
    // side by side.
    return QString::fromLatin1(out);
}

bool verifyPassword(const QString &hash, const QString &password)
{
    ensureSodium();
    const QByteArray stored = hash.toLatin1();
    const SecretBytes secret(password);
    return crypto_pwhash_str_verify(stored.constData(), secret.data(), secret.size()) == 0;
}

bool isValidUserName(const QString &name)
{
    // One letter plus up to 29 more characters makes the limit of 30. Quotes do not match, which
    // PlantExtension::connect relies on when it writes the name into its view's SQL.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,29}$"));
    return pattern.match(name).hasMatch();
}

bool isValidRolePassword(const QString &password)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9]+$"));
    return pattern.match(password).hasMatch();
}

// Without a company list the user gets ALL_COMPANIES = 1 and sees every company. An empty list is
// different: it stores 0 and adds no rows, so the user sees none.
void createUser(db::sqlite::Database &db, const QString &name, const QString &password, HashCost cost,
                const std::optional<std::vector<qint64>> &companies)
{
    if (!isValidUserName(name))
        throw Error(QStringLiteral("Nome de usuário inválido '%1': uma letra, depois letras, dígitos, _, $ ou # (no máximo 30)").arg(name));
    if (password.isEmpty())
        throw Error(QStringLiteral("A senha do usuário %1 está vazia").arg(name.toUpper()));
    const QString user = name.toUpper();
    db::sqlite::Statement insert =
        db.prepare(QStringLiteral("INSERT INTO R20_USERS (USER_NAME, PASSWORD_HASH, ALL_COMPANIES) VALUES (?, ?, ?)"));
    insert.bind(1, Variant::fromString(user));
    insert.bind(2, Variant::fromString(hashPassword(password, cost)));
    insert.bind(3, Variant::fromInt64(companies ? 0 : 1));
    insert.step();
    if (companies) {
        db::sqlite::Statement add = db.prepare(
            QStringLiteral("INSERT OR IGNORE INTO R20_USER_COMPANIES (USER_NAME, CODIGO_EMPRESA) VALUES (?, ?)"));
        for (qint64 company : *companies) {
            // SQLite refuses new bindings on a statement that has been stepped and not reset, so
            // the reset comes before the binds.
            add.reset();
            add.bind(1, Variant::fromString(user));
            add.bind(2, Variant::fromInt64(company));
            add.step();
        }
    }
    grantRole(db, user, QLatin1String(kModuleRole));
}

void createRole(db::sqlite::Database &db, const QString &role, const QString &password, HashCost cost)
{
    if (!isValidUserName(role))
        throw Error(QStringLiteral("Nome de papel inválido '%1'").arg(role));
    if (!isValidRolePassword(password))
        throw Error(QStringLiteral("A senha do papel (SenhaRole) deve conter apenas letras e dígitos"));
    // Calling this again for an existing role replaces its password and leaves its grants alone.
    db::sqlite::Statement upsert = db.prepare(QStringLiteral(
        "INSERT INTO R20_ROLES (ROLE_NAME, PASSWORD_HASH) VALUES (?1, ?2) "
        "ON CONFLICT (ROLE_NAME) DO UPDATE SET PASSWORD_HASH = excluded.PASSWORD_HASH"));
    upsert.bind(1, Variant::fromString(role.toUpper()));
    upsert.bind(2, Variant::fromString(hashPassword(password, cost)));
    upsert.step();
}

void grantRole(db::sqlite::Database &db, const QString &user, const QString &role)
{
    db::sqlite::Statement grant =
        db.prepare(QStringLiteral("INSERT OR IGNORE INTO R20_ROLE_GRANTS (USER_NAME, ROLE_NAME) VALUES (?, ?)"));
    grant.bind(1, Variant::fromString(user.toUpper()));
    grant.bind(2, Variant::fromString(role.toUpper()));
    grant.step();
}

} // namespace r20::plantdb
