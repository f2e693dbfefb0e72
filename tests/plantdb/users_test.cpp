/*
 * Checks the accounts kept in a plant file: password hashing, the rules for user names and role
 * passwords, and the rows written for a new user. The last test works in a fresh in-memory
 * database, where it creates the schema, then the role, then the user who is granted it.
 */
#include "core/error.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/schema.h"
#include "plantdb/users.h"

#include <gtest/gtest.h>

using r20::db::sqlite::Database;
using namespace r20::plantdb;

namespace {

TEST(PlantUsers, HashesAreSaltedAndVerifyOnlyTheirPassword)
{
    const QString a = hashPassword(QStringLiteral("s3gredo"), HashCost::Minimal);
    const QString b = hashPassword(QStringLiteral("s3gredo"), HashCost::Minimal);
    // The same password hashed twice must differ, because each hash has its own salt; stored
    // hashes can therefore be checked only through verifyPassword, not by comparing them.
    EXPECT_NE(a, b);
    EXPECT_TRUE(a.startsWith(QLatin1String("$argon2id$")));
    EXPECT_FALSE(a.contains(QLatin1String("s3gredo")));
    EXPECT_TRUE(verifyPassword(a, QStringLiteral("s3gredo")));
    EXPECT_FALSE(verifyPassword(a, QStringLiteral("S3gredo")));
    EXPECT_FALSE(verifyPassword(a, QString()));
    // Text that is not a hash counts as a failed check and does not throw.
    EXPECT_FALSE(verifyPassword(QStringLiteral("not a hash"), QStringLiteral("s3gredo")));
}

// A user name starts with a letter and may hold "_", "$" and "#"; a role password may start with a
// digit but takes none of those signs. The last two cases are about length: 29 characters pass as
// a name, 31 do not.
TEST(PlantUsers, NamesAndRolePasswords)
{
    struct Case {
        const char *text;
        bool user, rolePassword;
    } cases[] = {
        {"OPERADOR", true, true},  {"operador_1", true, false}, {"A$#9", true, false},   {"1ABC", false, true},
        {"", false, false},        {"JOÃO", false, false},      {"A B", false, false},   {"x'--", false, false},
        {"RWN930264075P3KEM8805BY736540", true, true}, {"ABCDEFGHIJKLMNOPQRSTUVWXYZABCDE", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isValidUserName(QString::fromUtf8(c.text)), c.user);
        EXPECT_EQ(isValidRolePassword(QString::fromUtf8(c.text)), c.rolePassword);
    }
}

TEST(PlantUsers, CreatedUsersAreUpperCaseUniqueAndGrantedTheRole)
{
    Database db(QStringLiteral(":memory:"), Database::Mode::Create);
    // SQLite leaves foreign keys unchecked unless each connection turns them on.
    db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    createSchema(db);
    createRole(db, QLatin1String(kModuleRole), QStringLiteral("ROLE123"), HashCost::Minimal);
    createUser(db, QStringLiteral("maria"), QStringLiteral("pw"), HashCost::Minimal, std::vector<qint64>{2});
    // "maria" was stored as MARIA, so this is a duplicate.
    EXPECT_THROW(createUser(db, QStringLiteral("MARIA"), QStringLiteral("pw"), HashCost::Minimal), r20::DbError);
    EXPECT_THROW(createUser(db, QStringLiteral("bad name"), QStringLiteral("pw"), HashCost::Minimal), r20::Error);
    EXPECT_THROW(createUser(db, QStringLiteral("EMPTY"), QString(), HashCost::Minimal), r20::Error);
    EXPECT_THROW(createRole(db, QStringLiteral("OTHER"), QStringLiteral("with space"), HashCost::Minimal), r20::Error);

    auto q = db.prepare(QStringLiteral("SELECT U.ALL_COMPANIES, C.CODIGO_EMPRESA, G.ROLE_NAME FROM R20_USERS U "
                                       "JOIN R20_USER_COMPANIES C USING (USER_NAME) JOIN R20_ROLE_GRANTS G USING (USER_NAME) "
                                       "WHERE U.USER_NAME = 'MARIA'"));
    // The joins are inner ones, so a row appears only if the company and the role grant were both
    // written.
    ASSERT_TRUE(q.step());
    // A user created with a list of companies must not also be marked as having all of them.
    EXPECT_EQ(q.column(0).toInt64(), 0);
    EXPECT_EQ(q.column(1).toInt64(), 2);
    EXPECT_EQ(q.column(2).toString().toStdString(), kModuleRole);
}

} // namespace
