/*
 * Ties each session to one owned backend: opening runs the hooks around its creation, closing
 * drops it, and the session number lets a snapshot recognise its own session.
 */
#include "db/connection.h"

#include "core/error.h"

#include <utility>

namespace r20::db {

Connection::~Connection() { close(); }

void Connection::open()
{
    if (isOpen())
        return;
    // Runs before the parameters are read, so the hook may still change them.
    if (m_beforeConnect)
        m_beforeConnect(*this);
    m_backend = openBackend(m_params);
    ++m_sessions;
    if (m_afterConnect) {
        try {
            m_afterConnect(*this);
        } catch (...) {
            close();
            throw;
        }
    }
}

void Connection::close()
{
    if (m_backend) {
        m_backend->close();
        m_backend.reset();
    }
}

Backend &Connection::backend()
{
    if (!m_backend)
        throw DbError(QStringLiteral("CLOSED"), QStringLiteral("A conexão com o banco de dados está fechada."));
    return *m_backend;
}

ReadSnapshot::ReadSnapshot(Connection &connection) : m_connection(&connection), m_session(connection.session())
{
    // If this throws, the destructor does not run and no snapshot is ended.
    connection.backend().beginSnapshot();
}

void ReadSnapshot::end() noexcept
{
    // Cleared first, so a second call does nothing.
    Connection *c = std::exchange(m_connection, nullptr);
    if (c && c->isOpen() && c->session() == m_session)
        c->backend().endSnapshot();
}

void Connection::setCancelled(bool cancelled)
{
    if (m_backend)
        m_backend->setCancelled(cancelled);
}

} // namespace r20::db
