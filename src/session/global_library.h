#pragma once

// TGlobal_Library: the module's session data module. It owns DBXConnection,
// the connection every data set and temporary query of the module runs on,
// and prepares each new database session as soon as it opens: role, national
// language settings, current company.

#include "db/connection.h"

#include <QObject>
#include <QString>

namespace r20::session {

class TGlobal_Library : public QObject {
    Q_OBJECT

public:
    // Both connections closed; DBXConnection runs DBXConnectionAfterConnect
    // after each connect, SQLconectionThreads SQLconectionThreadsBeforeConnect before.
    explicit TGlobal_Library(QObject *parent = nullptr);
    ~TGlobal_Library() override; // closes both connections

    // "OracleConnection", driver "Ora", no login prompt, each statement committed on its own.
    db::Connection DBXConnection;
    // Secondary connection, closed; nothing in this module opens it.
    db::Connection SQLconectionThreads;
    // Off-line point-of-sale mode; nothing in this module sets it.
    bool ePDVOFFLine = false;

    void FormCreate();

    // Session setup on a connection that has just connected: SET ROLE with
    // SenhaRole, the NLS procedure, then the company from the connection's
    // "DEFAULT COMPANY" (the user's decimal separator; 0 when empty or
    // unreadable). The first failing statement ends it with its error.
    void DBXConnectionAfterConnect(db::Connection &connection);
    void SQLconectionThreadsAfterConnect(db::Connection &connection);

    // Makes codigo_empresa the session's company on DBXConnection.
    void SetEmpresa(double codigo_empresa);

    // Fills the secondary connection's parameters from DBXConnection (or, off
    // line, for the fixed point-of-sale user), then "EnableBCD" = "False".
    void SQLconectionThreadsBeforeConnect(db::Connection &connection);

    // Appends msg to LogPDV/<Nome or "Notificacoes_">yymmdd.txt beside the host program.
    void SaveLog(const QString &msg, const QString &Nome = QString());
};

// The session data module from module load to LibExit; null outside that time.
// The module owns the object; this reference never does.
extern TGlobal_Library *Global_Library;

// The company statement on any connection (BEGIN VANDO.PKG_VANDO.SET_EMPRESA(:empresa); END;).
void runSetEmpresa(db::Connection &connection, double codigo_empresa);

} // namespace r20::session
