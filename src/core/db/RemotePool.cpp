#include "core/db/RemotePool.h"

#include "core/Clock.h"
#include "core/Settings.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>

namespace db {

namespace {

thread_local RemotePool* t_current = nullptr;

// The statements that bring a session back to how it was opened: the settings of the
// connection's start (its options), no cursor, no prepared statement, no temporary table, no
// listening. DISCARD ALL would do the same but may not follow a ROLLBACK in one message.
constexpr char kResetSession[] =
    "SET SESSION AUTHORIZATION DEFAULT; RESET ALL; CLOSE ALL; UNLISTEN *; DEALLOCATE ALL; DISCARD TEMP; "
    "DISCARD SEQUENCES";

void ignoreNotice(void*, const PGresult*) {}

// Waits until the next result has arrived in full, for at most about ten seconds: an answer
// the server never sends (a dead network) drops the connection instead of hanging the caller.
bool awaitResult(PGconn* c) {
    for (int i = 0; i < 100 && PQisBusy(c); ++i) {
        pollfd p{PQsocket(c), POLLIN, 0};
        if (poll(&p, 1, 100) < 0 || !PQconsumeInput(c)) return false;
    }
    return !PQisBusy(c);
}

// Whether a connection taken from the pool is fit for the next statement: the answers to what
// was sent on its return all read and successful, and nothing the server said meanwhile (a
// session ended by an administrator, a restart) found wrong.
bool ready(PGconn* c, bool answerPending) {
    if (answerPending) {
        bool ok = true;
        for (;;) {
            if (!awaitResult(c)) return false;
            PGresult* r = PQgetResult(c);
            if (!r) break;
            const ExecStatusType st = PQresultStatus(r);
            if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) ok = false;
            PQclear(r);
        }
        if (!ok) return false;
    }
    // What arrived while it waited: a server that ended the session sent its reason and closed
    // the socket, which the second read finds.
    for (int i = 0; i < 8 && PQstatus(c) == CONNECTION_OK; ++i) {
        pollfd p{PQsocket(c), POLLIN, 0};
        if (poll(&p, 1, 0) <= 0) break;
        if (!PQconsumeInput(c)) return false;
        while (PGnotify* n = PQnotifies(c)) PQfreemem(n);
    }
    return PQstatus(c) == CONNECTION_OK && PQtransactionStatus(c) == PQTRANS_IDLE;
}

}  // namespace

RemotePool::RemotePool() : m_idleSeconds(Settings::remoteIdleSeconds()) {}

RemotePool::~RemotePool() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_tidier.joinable()) m_tidier.join();
    clear();
}

RemotePool& RemotePool::shared() {
    static RemotePool pool;
    static std::once_flag tidy;
    std::call_once(tidy, [] { pool.closeIdleInBackground(); });
    return pool;
}

void RemotePool::closeIdleInBackground() {
    if (m_tidier.joinable()) return;
    m_tidier = std::thread([this] {
        std::unique_lock lock(m_mutex);
        while (!m_wake.wait_for(lock, std::chrono::seconds(5), [this] { return m_stopping; })) {
            std::vector<PGconn*> expired = expiredLocked();
            lock.unlock();
            for (PGconn* c : expired) PQfinish(c);
            lock.lock();
        }
    });
}

RemotePool& RemotePool::current() { return t_current ? *t_current : shared(); }

RemotePool::Scope::Scope(RemotePool& pool) : m_previous(t_current) { t_current = &pool; }
RemotePool::Scope::~Scope() { t_current = m_previous; }

qint64 RemotePool::idleSeconds() const {
    std::lock_guard lock(m_mutex);
    return m_idleSeconds;
}

void RemotePool::setIdleSeconds(qint64 seconds) {
    std::vector<PGconn*> expired;
    {
        std::lock_guard lock(m_mutex);
        m_idleSeconds = seconds;
        expired = expiredLocked();
    }
    for (PGconn* c : expired) PQfinish(c);
}

std::vector<PGconn*> RemotePool::expiredLocked() {
    std::vector<PGconn*> out;
    // Milliseconds of the program's clock: judged on every take and return, so without the local
    // time's work (a look at the zone file each time).
    const qint64 now = Clock::msecsSinceEpoch();
    const auto old = [&](const Entry& e) { return (now - e.since) / 1000 >= m_idleSeconds; };
    for (const Entry& e : m_idle)
        if (old(e)) out.push_back(e.conn);
    m_idle.erase(std::remove_if(m_idle.begin(), m_idle.end(), old), m_idle.end());
    return out;
}

// A connection to be opened ahead: started once its work runs, dropped when a take() came first.
struct Ahead {
    QByteArray key;
    bool started = false;
    bool dropped = false;
};

RemotePool::Opening::Opening(RemotePool& pool, const QByteArray& key)
    : m_pool(pool), m_ahead(std::make_shared<Ahead>(Ahead{key})) {
    std::lock_guard lock(m_pool.m_mutex);
    m_pool.m_opening.push_back(m_ahead);
}

RemotePool::Opening::~Opening() {
    {
        std::lock_guard lock(m_pool.m_mutex);
        m_pool.m_opening.erase(std::remove(m_pool.m_opening.begin(), m_pool.m_opening.end(), m_ahead),
                               m_pool.m_opening.end());
    }
    m_pool.m_arrived.notify_all();
}

bool RemotePool::Opening::start() {
    std::lock_guard lock(m_pool.m_mutex);
    m_ahead->started = !m_ahead->dropped;
    return m_ahead->started;
}

PGconn* RemotePool::take(const QByteArray& key, int waitSeconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(std::max(0, waitSeconds));
    for (;;) {
        Entry found;
        std::vector<PGconn*> expired;
        {
            std::unique_lock lock(m_mutex);
            const auto idle = [&] {
                return std::find_if(m_idle.rbegin(), m_idle.rend(), [&](const Entry& e) { return e.key == key; });
            };
            // An opening of this key that has not started is called off: this caller would wait
            // for a thread of the pool first. One that has started is waited for.
            const auto opening = [&] {
                bool started = false;
                for (const std::shared_ptr<Ahead>& a : m_opening) {
                    if (a->key != key) continue;
                    if (!a->started) a->dropped = true;
                    started = started || a->started;
                }
                return started;
            };
            m_arrived.wait_until(lock, until, [&] { return idle() != m_idle.rend() || !opening(); });
            expired = expiredLocked();
            // The one given back last: the others age out when fewer are needed.
            const auto it = idle();
            if (it != m_idle.rend()) {
                found = *it;
                m_idle.erase(std::next(it).base());
            }
        }
        for (PGconn* c : expired) PQfinish(c);
        if (!found.conn) return nullptr;
        if (ready(found.conn, found.answerPending)) return found.conn;
        PQfinish(found.conn);
    }
}

void RemotePool::give(const QByteArray& key, PGconn* conn, bool resetSession) {
    if (!conn) return;
    PQsetNoticeReceiver(conn, ignoreNotice, nullptr);
    const PGTransactionStatusType tx = PQtransactionStatus(conn);
    if (PQstatus(conn) != CONNECTION_OK || tx == PQTRANS_ACTIVE || tx == PQTRANS_UNKNOWN || PQisBusy(conn)) {
        PQfinish(conn);
        return;
    }
    QByteArray reset;
    if (tx != PQTRANS_IDLE) reset = "ROLLBACK";
    if (resetSession) reset += (reset.isEmpty() ? "" : "; ") + QByteArray(kResetSession);
    if (!reset.isEmpty() && !PQsendQuery(conn, reset.constData())) {
        PQfinish(conn);
        return;
    }
    std::vector<PGconn*> expired;
    {
        std::lock_guard lock(m_mutex);
        m_idle.push_back(Entry{key, conn, Clock::msecsSinceEpoch(), !reset.isEmpty()});
        expired = expiredLocked();
    }
    m_arrived.notify_all();
    for (PGconn* c : expired) PQfinish(c);
}

void RemotePool::closeIdle() {
    std::vector<PGconn*> expired;
    {
        std::lock_guard lock(m_mutex);
        expired = expiredLocked();
    }
    for (PGconn* c : expired) PQfinish(c);
}

void RemotePool::clear() {
    std::vector<Entry> all;
    {
        std::lock_guard lock(m_mutex);
        all.swap(m_idle);
    }
    for (const Entry& e : all) PQfinish(e.conn);
}

int RemotePool::idleCount() const {
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_idle.size());
}

}  // namespace db
