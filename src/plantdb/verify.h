#pragma once

// Checking a plant file after a crash or a copy: is it whole, is it a plant,
// does every page and index read as it was written. What is wrong is said in
// Portuguese for the IT staff who restore plants.

#include <QString>
#include <QStringList>

namespace r20::plantdb {

struct PlantCheck {
    bool sound = false;
    // One line each, in Portuguese; empty when sound.
    QStringList problems;
    // A hot journal of an interrupted write was there and was rolled back.
    bool interruptedWriteUndone = false;
    // Another program was writing the plant: it could not be checked now.
    bool busy = false;
    qint64 pages = 0;
    qint64 pageSize = 0;
    int plantTables = 0;
};

// Reads the whole file: its header against its size, SQLite's integrity check
// of every page, table and index (at most `maxProblems` problems listed), and
// the plant's tables. Never writes the plant, except to roll back what a
// killed writer left in a hot journal, as any opening of the plant does.
PlantCheck verifyPlantFile(const QString &path, int maxProblems = 50);

} // namespace r20::plantdb
