#pragma once

// The embedded plant database: one SQLite file holding the six schemas of the
// plant's Oracle database, its users and role, answered by the embedded
// backend of src/db through the extension installed here.

#include "plantdb/users.h"

#include <QDate>
#include <QString>

#include <optional>
#include <utility>
#include <vector>

namespace r20::db::sqlite {
class Database;
}

namespace r20::plantdb {

// Installs the plant's session objects (login, role, package routines) for
// every embedded connection opened afterwards. Call once at start; calling
// again is harmless.
void install();

// Who may use a new plant: one user and the password of the module's role.
struct PlantAccess {
    QString user;
    QString password;
    QString rolePassword; // the module's SenhaRole
    HashCost cost = HashCost::Interactive;
    std::optional<std::vector<qint64>> companies; // nullopt: every company
};

// Schema, role VANDO_USER and the user, on an open empty database.
void initPlant(db::sqlite::Database &db, const PlantAccess &access);

// A new plant file at path, empty but for its session objects and user. Built
// in memory and written whole through the safe-write path, mode 0600 (it holds
// password hashes): a failed or interrupted build leaves no file. Throws Error
// when the file already exists (a plant is never overwritten).
void createPlantFile(const QString &path, const PlantAccess &access);

struct DemoOptions {
    quint64 seed = 1;
    int scale = 1;  // 1: 30 production orders; N: N times as many days of production
    QDate lastDay;  // last production day; invalid: today
};

// Where a plant is built before it appears at its path: in memory (fast), or
// in a private file beside the target, for plants too large for one block of
// memory. BySize chooses by the scale.
enum class PlantBuild { BySize, InMemory, OnDisk };

// Rows per table after generation, "SCHEMA.TABLE" in creation order.
using TableCounts = std::vector<std::pair<QString, qint64>>;

// Fills an initialised plant with the demo plant. Deterministic for equal
// options (and equal lastDay). Returns the row counts.
TableCounts generateDemo(db::sqlite::Database &db, const DemoOptions &options);

// A new demo plant file: createPlantFile, then generateDemo, written as one.
TableCounts createDemoPlantFile(const QString &path, const PlantAccess &access, const DemoOptions &options,
                                PlantBuild build = PlantBuild::BySize);

TableCounts tableCounts(db::sqlite::Database &db);

} // namespace r20::plantdb
