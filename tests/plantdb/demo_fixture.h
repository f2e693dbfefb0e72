#pragma once

// The demo plant's tests share one generated plant: generating it is the slow part.

#include "core/error.h"
#include "plant.h"
#include "plantdb/plantdb.h"

#include <QDate>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace r20::test {

inline const QDate kLastDay(2024, 3, 15);

// One demo plant for the whole suite: generating it is the slow part.
class DemoPlant : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        dir = new QTemporaryDir;
        path = dir->filePath(QStringLiteral("demo.db"));
        counts = plantdb::createDemoPlantFile(path, {kUser, kPassword, kRolePassword, plantdb::HashCost::Minimal, std::nullopt},
                                     {7, 1, kLastDay});
        qputenv("R20_SENHA_ROLE", kRolePassword);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override { db::sqlite::installExtension(std::make_shared<plantdb::PlantExtension>()); }

    static qint64 count(const char *table)
    {
        for (const auto &[name, rows] : counts)
            if (name == QLatin1String(table))
                return rows;
        ADD_FAILURE() << "no table " << table;
        return 0;
    }
    static qint64 scalar(const QString &sql)
    {
        db::sqlite::Database db(path, db::sqlite::Database::Mode::ReadOnly);
        auto st = db.prepare(sql);
        st.step();
        return st.column(0).toInt64();
    }

    static inline QTemporaryDir *dir = nullptr;
    static inline QString path;
    static inline plantdb::TableCounts counts;
};

} // namespace r20::test
