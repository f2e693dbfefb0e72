#pragma once

// The embedded plant database answers Oracle's session objects (login, role,
// package routines) through an extension that the plant layer installs. The
// backend itself only knows the generic parts: translation, the Oracle
// functions, USER, SYSDATE and the session-private CLAUSULA_IN.

#include "core/variant.h"
#include "db/sqlite/sqlite_database.h"

#include <QDateTime>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <span>
#include <vector>

namespace r20::db::sqlite {

// State of one embedded session (one Connection).
struct Session {
    Database *database = nullptr;
    QString user;                      // upper case, as Oracle's USER gives it
    qint64 clockOffsetSeconds = 0;     // moves SYSDATE (tests of clock rules)
    std::map<QString, Variant> values; // package state, e.g. the current company
    // The role SET ROLE enabled. Until one is, the plant's tables answer
    // ORA-01031, as they do in Oracle to a user who holds them only through the role.
    QString role;
    // NLS_DATE_FORMAT: how text is read as a date and a date written as text
    // where a statement gives no format. Oracle's default until the session sets its own.
    QString dateFormat = QStringLiteral("DD-MON-RR");

    // SYSDATE: local time, whole seconds, plus the offset.
    QDateTime now() const;
};

struct Routine {
    QString qualifiedName; // "VANDO.PKG_VANDO.GET_EMPRESA", upper case
    QString sqliteName;    // the SQL function the translator emits
    int argumentCount = 0; // -1: any
    bool deterministic = false;
    std::function<Variant(Session &, std::span<const Variant>)> call;
};

class Extension {
public:
    virtual ~Extension() = default;
    // Checks the login and prepares the session (temp objects, defaults).
    // Throws DbError, e.g. ORA-01017 for a wrong user or password.
    // Session::role stays empty unless the login itself grants the tables.
    virtual void connect(Session &session, const QString &user, const QString &password) = 0;
    // SET ROLE role IDENTIFIED BY password: sets Session::role. Throws DbError
    // (ORA-01979, ORA-01924) and leaves the session's role as it was.
    virtual void setRole(Session &session, const QString &role, const QString &password) = 0;
    virtual std::vector<Routine> routines() const = 0;
};

// Installs the process-wide extension used by connections opened afterwards.
// Without one every login is refused: the backend never opens a plant on
// which nobody checked the user and the password.
void installExtension(std::shared_ptr<Extension> extension);
std::shared_ptr<Extension> installedExtension();

// Clock offset given to sessions opened afterwards (tests).
void setDefaultClockOffset(qint64 seconds);

} // namespace r20::db::sqlite
