#include "core/BackgroundConnection.h"

#include "core/KvoMainRecords.h"

namespace Background {

LocalConnection::LocalConnection() : m_file(KvoMain::DatabaseFile), m_key(KvoMain::DatabasePassword) {}

namespace {

// How many of SQLite's steps a statement runs between two looks at the stop.
constexpr int kStopCheckSteps = 1000;

}  // namespace

db::LocalDb* LocalConnection::open() {
    auto db = std::make_unique<db::LocalDb>(m_file, m_key);
    const std::lock_guard lock(m_mutex);
    if (m_stopped) return nullptr;
    if (!db->isOpen()) {
        m_error = db->lastError();
        return nullptr;
    }
    // An interrupt ends only the statements running when it comes: one that starts after a stop
    // is ended by the progress check instead.
    db->setProgressHandler(kStopCheckSteps, [this] { return m_stopped.load(); });
    m_db = std::move(db);
    return m_db.get();
}

QString LocalConnection::error() const {
    const std::lock_guard lock(m_mutex);
    return m_error;
}

void LocalConnection::close() {
    std::unique_ptr<db::LocalDb> db;
    {
        const std::lock_guard lock(m_mutex);
        db = std::move(m_db);
    }
}

void LocalConnection::stop() {
    const std::lock_guard lock(m_mutex);
    m_stopped = true;
    if (m_db) m_db->interrupt();
}

}  // namespace Background
