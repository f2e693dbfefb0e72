#pragma once

#include "db/backend.h"
#include "db/params.h"

#include <functional>
#include <memory>

namespace r20::db {

// A database connection: parameters (Database, User_Name, Password and any
// extra ones), open/close and an after-connect hook that runs before open()
// returns. When the hook fails the connection is closed again and the error
// leaves open(). Each statement commits on its own; a ReadSnapshot makes a
// run's statements read one state of the database.
class Connection {
public:
    using Hook = std::function<void(Connection &)>;

    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QString connectionName;
    QString driverId;
    bool loginPrompt = false;

    ConnectionParams &params() noexcept { return m_params; }
    const ConnectionParams &params() const noexcept { return m_params; }

    void setBeforeConnect(Hook hook) { m_beforeConnect = std::move(hook); }
    void setAfterConnect(Hook hook) { m_afterConnect = std::move(hook); }

    void open();
    void close();
    bool isOpen() const noexcept { return m_backend != nullptr; }

    // The open session; raises "A conexão com o banco de dados está fechada." when not open.
    Backend &backend();
    // Cancels the statement running now and every later one, or ends that
    // (Backend::setCancelled); nothing when closed. From any thread.
    void setCancelled(bool cancelled);

    // Counts the opens: a snapshot belongs to the session it began in.
    quint64 session() const noexcept { return m_sessions; }

private:
    ConnectionParams m_params;
    Hook m_beforeConnect;
    Hook m_afterConnect;
    std::unique_ptr<Backend> m_backend;
    quint64 m_sessions = 0;
};

// One committed state of the database for everything the connection reads
// from construction to end() (or destruction, also when unwinding): a report
// run never mixes what two commits left. Throws DbError when it cannot begin.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Connection &connection);
    ~ReadSnapshot() { end(); }
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

    // Ends it (at most once); a connection closed or reopened meanwhile is left alone.
    void end() noexcept;
    bool isActive() const noexcept { return m_connection != nullptr; }

private:
    Connection *m_connection;
    quint64 m_session;
};

} // namespace r20::db
