// The log of store failures: one warning per failed load or write, under the category
// "zorvik.store", so that a failure a window does not show is still on record. What is
// written is the store's name and the reason it gave (a database or file message, or the
// store's own text): never a bound value, a key or a password.
#pragma once

#include "core/db/Db.h"

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcStore)

namespace StoreLog {

// Writes "<store>: <reason>" as a warning; an empty reason is written as "(no reason given)".
void Failure(const char* store, const QString& reason);
// Logs the failure and hands its reason to error (when given); always false.
bool Fail(const char* store, QString* error, const QString& reason);
// What the log says of a failed server call: its SQLSTATE, or that no answer came. The server's
// own message may repeat what a user sent, so it goes to the caller, never to the log.
QString RemoteFailure(const QString& sqlState);
// Logs RemoteFailure(sqlState) and hands why to error (when given); always false.
bool FailRemote(const char* store, QString* error, const QString& why, const QString& sqlState);
// A failure on db: why to the caller; the log gets why for the local database, RemoteFailure of
// the server's SQLSTATE for a server; a statement stopped by LocalDb::interrupt is not logged.
// Always false.
bool FailOn(const char* store, const db::Db& db, QString* error, const QString& why);
// One module's failure helper: it names the module once, logs every failure and hands the
// reason to the caller. fail(error, why) answers false, fail.count(error, why) -1;
// fail.remote(error, why, sqlState) hands why to the caller and logs RemoteFailure(sqlState);
// fail.on(db, error, why) logs as FailOn.
class Reporter {
public:
    constexpr explicit Reporter(const char* store) : m_store(store) {}
    bool operator()(QString* error, const QString& why) const { return Fail(m_store, error, why); }
    int count(QString* error, const QString& why) const {
        Fail(m_store, error, why);
        return -1;
    }
    bool remote(QString* error, const QString& why, const QString& sqlState) const {
        return FailRemote(m_store, error, why, sqlState);
    }
    bool on(const db::Db& db, QString* error, const QString& why) const { return FailOn(m_store, db, error, why); }

private:
    const char* m_store;
};

// The reason a connection did not open: its own message, else a general one.
QString OpenFailure(const db::Db& db);

}  // namespace StoreLog
