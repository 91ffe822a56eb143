// The program's pool of remote connections. A RemoteDb that closes gives its connection back
// here, clean; the next RemoteDb opened with the same connection text within the idle time
// takes it again instead of a new TLS handshake, login and server backend.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

typedef struct pg_conn PGconn;

namespace db {

struct Ahead;

class RemotePool {
public:
    RemotePool();
    ~RemotePool();
    Q_DISABLE_COPY(RemotePool)

    // The program's own pool; it also closes its idle connections while the program makes no
    // remote call at all.
    static RemotePool& shared();
    // The pool the RemoteDb opened on this thread use: the program's, unless a Scope on this
    // thread names another (a benchmark simulating many programs in one process).
    static RemotePool& current();
    class Scope {
    public:
        explicit Scope(RemotePool& pool);
        ~Scope();
        Q_DISABLE_COPY(Scope)

    private:
        RemotePool* m_previous;
    };

    // How long a connection may wait unused before it is closed (Settings::remoteIdleSeconds).
    qint64 idleSeconds() const;
    void setIdleSeconds(qint64 seconds);

    // An idle connection opened with this key, checked and ready for its next statement;
    // null when there is none. It belongs to the caller until it is given back. While a
    // connection with this key is being opened ahead (Opening, started), it waits for that one,
    // at most waitSeconds, rather than making a second; an opening ahead not started yet is
    // called off, the caller opens its own.
    PGconn* take(const QByteArray& key, int waitSeconds = 0);
    // A connection with this key to be opened ahead, made known to the pool while it lives.
    class Opening {
    public:
        Opening(RemotePool& pool, const QByteArray& key);
        ~Opening();
        Q_DISABLE_COPY(Opening)
        // The opening starts: from now a take() of the key waits for it. False when a take() has
        // called it off meanwhile (it opened one of its own).
        bool start();

    private:
        RemotePool& m_pool;
        std::shared_ptr<Ahead> m_ahead;
    };
    // Takes a connection back. One in a transaction is rolled back; one whose session the
    // caller changed (resetSession) is reset; neither waits for the server's answer, which the
    // next take() reads. A connection that is broken or still busy with a statement is closed.
    void give(const QByteArray& key, PGconn* conn, bool resetSession);
    // Closes the connections idle for longer than the idle time (the program's clock judges).
    void closeIdle();
    // Closes every idle connection.
    void clear();
    // Looks for expired connections every few seconds on a thread of its own, until destroyed.
    void closeIdleInBackground();
    int idleCount() const;

private:
    struct Entry {
        QByteArray key;
        PGconn* conn = nullptr;
        qint64 since = 0;            // given back at this moment (Clock::msecsSinceEpoch)
        bool answerPending = false;  // a rollback or reset sent, its answer not read yet
    };
    std::vector<PGconn*> expiredLocked();

    mutable std::mutex m_mutex;
    std::vector<Entry> m_idle;
    qint64 m_idleSeconds;
    std::condition_variable m_wake;
    std::vector<std::shared_ptr<Ahead>> m_opening;  // the connections to be opened ahead
    std::condition_variable m_arrived;  // a connection given back, or an opening ahead ended
    bool m_stopping = false;
    std::thread m_tidier;
};

}  // namespace db
