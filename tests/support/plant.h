#pragma once

// The hand-made plant of the tests: a plant file in a temporary folder with
// the schema, the module's role and user INSPETOR (every company), cheap
// password hashes, and the rows a test asks for; a session on it as the module
// opens one; and the helpers that read its answers as text.

#include "core/variant.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/plantdb.h"
#include "plantdb/session_objects.h"
#include "session/global_library.h"
#include "test_printers.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace r20::test {

inline constexpr char kUser[] = "INSPETOR";
// With "=" in it, so that every place that masks a password is tried on one.
inline constexpr char kPassword[] = "Senha=Secreta=42";
inline constexpr char kRolePassword[] = "ROLE7Q2W9E4R1T6Y3U8I5O0P";

// The report rows' production day and slaughter day.
inline const QDate kProducao(2024, 3, 15);
inline const QDate kAbate(2024, 3, 14);

enum class PlantRows {
    None,
    // Companies 1 'Frigorifico Um' and 12 'Frigorifico Doze', product 4711 PICANHA.
    Companies,
    // One company, two deboning lines, four production orders that between
    // them reach every part of the report:
    //   OP 501 (line 1): lots to UE/ALEMANHA (one with a US separation lot), to
    //          MI and to CHINA (stored traceability code EXT-77), and a returned
    //          lot left out; weighed inputs, one quartered (TRASEIRO), one not.
    //   OP 502 (line 2, own SIF and place): one lot, no inputs (no entries block).
    //   OP 503 (line 1): weighed inputs but no output lot (scratch list 4).
    //   OP 504 (line 1): a lot whose pieces sum to 0, and one of a product whose
    //          family has no cut reference.
    // Production on kProducao, slaughter on kAbate.
    Report,
};

struct PlantOptions {
    PlantRows rows = PlantRows::None;
    // Also user VENDAS (password "vendas"), limited to company 2.
    bool salesUser = false;
    // Installs a new instance of the plant's session objects and sets
    // R20_SENHA_ROLE, for tests that replace or remove them between plants.
    bool freshSessionObjects = false;
    // Runs on the raw plant after the rows, e.g. to add a test's own rows.
    std::function<void(db::sqlite::Database &)> fill = {};
};

class Plant {
public:
    explicit Plant(const PlantOptions &options = {});
    Plant(const Plant &) = delete;
    Plant &operator=(const Plant &) = delete;

    // Runs SQLite text on the plant, SCHEMA.TABLE names written plainly.
    void exec(const QString &text) const;
    // Sets (or clears, with nullopt) the LOGOTIPO of a company.
    void setLogo(qint64 company, const std::optional<QByteArray> &logo) const;
    // The plant file as it stands.
    QByteArray bytes() const;

    QTemporaryDir dir;
    QString path; // <dir>/plant.db
};

// A session on the plant as the module opens it (role, NLS, company 1), the
// module's Global_Library while it lives.
class Session {
public:
    explicit Session(const QString &plantPath);
    ~Session();
    Session(const Session &) = delete;
    Session &operator=(const Session &) = delete;

    db::Connection &connection();
    std::unique_ptr<session::TGlobal_Library> library;
};

// The module's data module, connected as user with the given company.
std::unique_ptr<session::TGlobal_Library> connect(const QString &path, const QString &user = QString::fromLatin1(kUser),
                                                  const QString &password = QString::fromLatin1(kPassword),
                                                  const QString &company = QStringLiteral("1"));

// A field as text for comparisons: NULL empty, numbers shortest, dates yyyy-MM-dd HH:mm:ss.
QString cell(const Variant &v);
// Rows as "field|field|...", column names as they came.
QStringList rowsOf(const db::DataSet &data);
QStringList namesOf(const db::DataSet &data);

using Binds = std::vector<std::pair<QString, Variant>>;
db::DataSet run(db::Connection &c, const QString &sql, const Binds &params = {});
void exec(db::Connection &c, const QString &sql, const Binds &params = {});

// The values of one scratch list (CLAUSULA_IN, by key), sorted, as text.
QStringList scratchList(db::Connection &c, int chave);

} // namespace r20::test
