#include "db/backend.h"

#include "db/sqlite/sqlite_backend.h"

namespace r20::db {

std::unique_ptr<Backend> openBackend(const ConnectionParams &params)
{
    return std::make_unique<sqlite::SqliteBackend>(params);
}

} // namespace r20::db
