#pragma once

// How the embedded plant answers Oracle's session objects: the login, SET ROLE,
// the package routines the module calls and the per-session
// VANDO.EMPRESAS_PERMITIDAS. Installed process-wide by plantdb::install().

#include "db/sqlite/embedded.h"

namespace r20::plantdb {

// Session values the routines keep (Session::values keys).
inline constexpr const char *kCompanyKey = "VANDO.PKG_VANDO.EMPRESA";

class PlantExtension : public db::sqlite::Extension {
public:
    // ORA-01017 for an unknown user or a wrong password.
    void connect(db::sqlite::Session &session, const QString &user, const QString &password) override;
    // ORA-01924 for a role not granted to the user, ORA-01979 for a wrong password.
    void setRole(db::sqlite::Session &session, const QString &role, const QString &password) override;
    std::vector<db::sqlite::Routine> routines() const override;
};

} // namespace r20::plantdb
