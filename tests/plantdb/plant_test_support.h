/*
 * Builds a throwaway plant database for a test and opens sessions on it by filling the connection
 * parameters of the module's data module. A test makes a TestPlant first, since its constructor
 * writes the file, sets the role password in the environment and installs the extension; it then
 * hands path to connect. Statements go through run or exec, and rowsOf turns a result into text
 * that can be compared whole. The TestPlant has to outlive its connections, because the folder is
 * removed with it.
 */
#pragma once

// A plant file in a temporary folder with users of cheap password hashes, and
// connections opened through the module's own session setup.

#include "core/variant.h"
#include "db/connection.h"
#include "db/dataset.h"
#include "db/query.h"
#include "db/sqlite/sqlite_database.h"
#include "plantdb/plantdb.h"
#include "plantdb/session_objects.h"
#include "session/global_library.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Lets gtest show a QString as quoted text; it sits in the global namespace beside QString so that
// argument-dependent lookup finds it.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace r20::plantdb::test {

inline const QString kRolePassword = QStringLiteral("ROLE2024ABC");
inline const QString kUser = QStringLiteral("INSPETOR");
inline const QString kPassword = QStringLiteral("s3nha-do-inspetor");

// Creates <tmp>/plant.db with the schema, the role, user INSPETOR (every
// company) and user VENDAS (company 2 only); fill runs on the raw database.
class TestPlant {
public:
    explicit TestPlant(const std::function<void(db::sqlite::Database &)> &fill = {})
    {
        path = dir.filePath(QStringLiteral("plant.db"));
        db::sqlite::Database db(path, db::sqlite::Database::Mode::Create);
        initPlant(db, {kUser, kPassword, kRolePassword, HashCost::Minimal, std::nullopt});
        createUser(db, QStringLiteral("VENDAS"), QStringLiteral("vendas"), HashCost::Minimal, std::vector<qint64>{2});
        // By now the schema and both users exist, so fill can insert rows at once; db closes when
        // the constructor returns.
        if (fill)
            fill(db);
        // The variable belongs to the whole process and stays set after the plant is gone.
        qputenv("R20_SENHA_ROLE", kRolePassword.toUtf8());
        db::sqlite::installExtension(std::make_shared<PlantExtension>());
    }
    QByteArray bytes() const
    {
        QFile f(path);
        // A file that cannot be opened comes back as an empty array, not as a test failure.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    QString path;
};

// The module's data module, connected as user with the given company.
inline std::unique_ptr<session::TGlobal_Library> connect(const QString &path, const QString &user = kUser,
                                                         const QString &password = kPassword, const QString &company = QStringLiteral("1"))
{
    auto library = std::make_unique<session::TGlobal_Library>();
    // The parameters have to be in place before open(), which starts the session with them.
    auto &p = library->DBXConnection.params();
    p.setValue(QStringLiteral("Database"), QStringLiteral("sqlite:") + path);
    p.setValue(QStringLiteral("User_Name"), user);
    p.setValue(QStringLiteral("Password"), password);
    p.setValue(QStringLiteral("DEFAULT COMPANY"), company);
    library->DBXConnection.open();
    return library;
}

// A field as text for comparisons: NULL empty, numbers shortest, dates yyyy-MM-dd HH:mm:ss.
inline QString cell(const Variant &v)
{
    // NULL and empty text both give an empty field, so a row's text cannot tell them apart.
    if (v.isNull())
        return {};
    // The 'f' format keeps large numbers out of exponent notation: 25.0 becomes 25 and 1.875 stays
    // 1.875.
    if (v.type() == VariantType::Double)
        return QString::number(v.toDouble(), 'f', QLocale::FloatingPointShortest);
    return v.toString();
}

inline QStringList rowsOf(const db::DataSet &data)
{
    QStringList out;
    for (int r = 0; r < data.rowCount(); ++r) {
        QStringList fields;
        for (const Variant &v : data.row(r))
            fields << cell(v);
        out << fields.join(QLatin1Char('|'));
    }
    return out;
}

inline QStringList namesOf(const db::DataSet &data)
{
    QStringList out;
    for (const db::Field &f : data.fields())
        out << f.name;
    return out;
}

inline db::DataSet run(db::Connection &c, const QString &sql, const std::vector<std::pair<QString, Variant>> &params = {})
{
    db::Query q(c);
    q.setSql(sql);
    for (const auto &[name, value] : params)
        q.paramByName(name).setValue(value);
    return q.open();
}

inline void exec(db::Connection &c, const QString &sql, const std::vector<std::pair<QString, Variant>> &params = {})
{
    db::Query q(c);
    q.setSql(sql);
    for (const auto &[name, value] : params)
        q.paramByName(name).setValue(value);
    q.execSql();
}

inline QString corpus(const char *name)
{
    QFile f(QStringLiteral(R20_SQL_CORPUS_DIR "/") + QLatin1String(name));
    // ADD_FAILURE marks the test as failed but lets it run on, with an empty statement as the
    // result.
    if (!f.open(QIODevice::ReadOnly))
        ADD_FAILURE() << "missing corpus file " << name;
    return QString::fromUtf8(f.readAll());
}

} // namespace r20::plantdb::test
