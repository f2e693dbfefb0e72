#pragma once

// The PostgreSQL server that scripts/start-postgres.sh starts on loopback for
// the ODBC tests, as its environment describes it. Without it the tests that
// need it are skipped, unless R20_REQUIRE_PG=1 (CI) makes that a failure.

#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace r20::test {

struct PgServer {
    QString port, user, password;
    // SERVER NAME of the server through psqlODBC (its communication log off).
    QString serverName() const
    {
        return QStringLiteral("odbc:DRIVER={PostgreSQL Unicode};Server=127.0.0.1;Port=%1;Database=%2;CommLog=0;Debug=0")
            .arg(port, user);
    }
};

inline std::optional<PgServer> pgServer()
{
    PgServer s{qEnvironmentVariable("R20_PG_PORT"), qEnvironmentVariable("R20_PG_USER", QStringLiteral("r20test")),
               qEnvironmentVariable("R20_PG_PASSWORD")};
    if (s.port.isEmpty() || s.password.isEmpty())
        return std::nullopt;
    return s;
}

inline bool pgRequired() { return qEnvironmentVariable("R20_REQUIRE_PG") == QLatin1String("1"); }

} // namespace r20::test

// Declares `name` as the server, or ends the test: skipped, or failed when required.
#define R20_NEED_PG_SERVER(name)                                                                 \
    const auto name##Found = ::r20::test::pgServer();                                            \
    if (!name##Found) {                                                                          \
        if (::r20::test::pgRequired())                                                           \
            FAIL() << "R20_PG_PORT and R20_PG_PASSWORD are not set (scripts/start-postgres.sh)"; \
        GTEST_SKIP() << "no PostgreSQL server (scripts/start-postgres.sh)";                      \
    }                                                                                            \
    const ::r20::test::PgServer &name = *name##Found
