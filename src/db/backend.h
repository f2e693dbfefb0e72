#pragma once

#include "db/dataset.h"
#include "db/params.h"

#include <memory>

namespace r20::db {

// One database session of a Connection. Implementations: the embedded SQLite
// plant (db/sqlite). Every statement commits on its own.
class Backend {
public:
    virtual ~Backend() = default;
    virtual void close() = 0;
    // Runs a statement and fetches every row it returns (none for DML and blocks).
    virtual DataSet select(const QString &sql, const Params &params) = 0;
    // Runs a statement; returns the number of rows it changed.
    virtual qint64 execute(const QString &sql, const Params &params) = 0;
};

// Opens the backend that serves the connection's "Database" value: a plant
// file path, optionally prefixed "sqlite:". Throws DbError when it cannot.
std::unique_ptr<Backend> openBackend(const ConnectionParams &params);

} // namespace r20::db
