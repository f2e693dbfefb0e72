/*
 * Builds a throwaway SQLite plant file that tests open by its path with the credentials below. The
 * constructor creates the schema and the user first, then adds companies and a product over a
 * short-lived connection; setLogo later changes one company over a connection of its own.
 */
#pragma once

// A small plant file for session and module tests: the plantdb schema, one
// user with the module's role, companies 1 and 12, a product.

#include "core/variant.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/plantdb.h"
#include "plantdb/schema.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace r20::test {

// The password itself contains equals signs, so code that splits key=value text at each of them
// would cut it short.
inline constexpr char kUser[] = "INSPETOR";
inline constexpr char kPassword[] = "Senha=Secreta=42";
inline constexpr char kRolePassword[] = "ROTP9Z2M8L6G1O4P0Q3H7W2V";

struct TestPlant {
    // Deletes its folder on destruction, so path is usable only while the TestPlant lives.
    QTemporaryDir dir;
    QString path;

    TestPlant()
    {
        path = dir.path() + QStringLiteral("/plant.db");
        plantdb::PlantAccess access;
        access.user = QString::fromLatin1(kUser);
        access.password = QString::fromLatin1(kPassword);
        access.rolePassword = QString::fromLatin1(kRolePassword);
        // Each TestPlant hashes its passwords anew, hence the minimal cost.
        access.cost = plantdb::HashCost::Minimal;
        plantdb::createPlantFile(path, access);
        db::sqlite::Database db(path, db::sqlite::Database::Mode::ReadWrite);
        const QString empresa = plantdb::tableName(QStringLiteral("VANDO_FIS"), QStringLiteral("EMPRESA"));
        // arg replaces both %1 marks with the same table name, and exec runs the two inserts in
        // one call.
        db.exec(QStringLiteral("INSERT INTO %1 (CODIGO_EMPRESA, NOME) VALUES (1, 'Frigorifico Um');"
                               "INSERT INTO %1 (CODIGO_EMPRESA, NOME) VALUES (12, 'Frigorifico Doze');")
                    .arg(empresa));
        db.exec(QStringLiteral("INSERT INTO %1 (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, ID_TIPO_CONSERVACAO, ID_GRUPO, "
                               "CODIGO_MATERIAL) VALUES (1, 4711, 'PICANHA', 1, 2, 7)")
                    .arg(plantdb::tableName(QStringLiteral("VANDO_VEN"), QStringLiteral("PRODUTO"))));
    }

    // Sets (or clears, with nullopt) the LOGOTIPO of a company.
    void setLogo(qint64 company, const std::optional<QByteArray> &logo) const
    {
        db::sqlite::Database db(path, db::sqlite::Database::Mode::ReadWrite);
        auto st = db.prepare(QStringLiteral("UPDATE %1 SET LOGOTIPO = :logo WHERE CODIGO_EMPRESA = :c")
                                 .arg(plantdb::tableName(QStringLiteral("VANDO_FIS"), QStringLiteral("EMPRESA"))));
        // nullopt becomes SQL NULL, while an empty array still goes through fromBytes.
        st.bind(QStringLiteral(":logo"), logo ? Variant::fromBytes(*logo) : Variant::null());
        st.bind(QStringLiteral(":c"), Variant::fromInt64(company));
        // The UPDATE takes effect only when stepped; an unknown company changes no row and raises
        // nothing.
        while (st.step()) {
        }
    }
};

} // namespace r20::test
