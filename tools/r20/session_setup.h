#pragma once

// The module's per-connection session setup, as `r20 sql` must reproduce it:
// SET ROLE with SenhaRole, then the NLS procedure, then the company taken from
// the connection parameter "DEFAULT COMPANY". A failing step stops the rest.

#include <QString>

namespace r20::db {
class Connection;
}

namespace r20::cli {

void prepareSession(db::Connection &connection, const QString &senhaRole);

} // namespace r20::cli
