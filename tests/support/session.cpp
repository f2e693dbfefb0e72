// The plant's session and connections, apart from plant.cpp so that a test
// program that only builds plants does not link the module's session.

#include "plant.h"

#include "plantdb/plantdb.h"
#include "session/global_library.h"

namespace r20::test {

Session::Session(const QString &plantPath)
{
    // The session objects and the role password are put in place before the connection opens.
    plantdb::install();
    qputenv("R20_SENHA_ROLE", kRolePassword);
    library = std::make_unique<session::TGlobal_Library>();
    // A plain pointer that owns nothing. A second live Session would take it over, and whichever
    // ends first sets it to null for both.
    session::Global_Library = library.get();
    auto &p = library->DBXConnection.params();
    p.setValue(QStringLiteral("Database"), plantPath);
    p.setValue(QStringLiteral("User_Name"), QString::fromLatin1(kUser));
    p.setValue(QStringLiteral("Password"), QString::fromLatin1(kPassword));
    p.setValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("1"));
    library->DBXConnection.open();
}

db::Connection &Session::connection() { return library->DBXConnection; }

Session::~Session()
{
    // Cleared before the library is destroyed, so that it never points at a dead object.
    session::Global_Library = nullptr;
    library.reset();
}

std::unique_ptr<session::TGlobal_Library> connect(const QString &path, const QString &user, const QString &password,
                                                  const QString &company)
{
    // Unlike Session, this neither installs the session objects nor sets R20_SENHA_ROLE or
    // Global_Library; a caller that needs them arranges that beforehand.
    auto library = std::make_unique<session::TGlobal_Library>();
    auto &p = library->DBXConnection.params();
    p.setValue(QStringLiteral("Database"), QStringLiteral("sqlite:") + path);
    p.setValue(QStringLiteral("User_Name"), user);
    p.setValue(QStringLiteral("Password"), password);
    p.setValue(QStringLiteral("DEFAULT COMPANY"), company);
    library->DBXConnection.open();
    return library;
}

} // namespace r20::test
