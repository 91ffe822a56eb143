/*
 * Logs store failures as warnings under zorvik.store and hands each reason to the caller. Fail,
 * FailRemote and FailOn all write through Failure and answer false. FailOn picks its path by the
 * engine's concrete type: interrupted local work is not logged, a server gets only its SQLSTATE
 * logged, and anything else logs why.
 */
#include "core/StoreLog.h"

#include "core/db/LocalDb.h"
#include "core/db/RemoteDb.h"

Q_LOGGING_CATEGORY(lcStore, "zorvik.store")

namespace StoreLog {

// noquote and nospace write the store and reason as given, with no quotes or added spaces.
void Failure(const char* store, const QString& reason) {
    qCWarning(lcStore).noquote().nospace()
        << store << ": " << (reason.isEmpty() ? QStringLiteral("(no reason given)") : reason);
}

bool Fail(const char* store, QString* error, const QString& reason) {
    Failure(store, reason);
    if (error) *error = reason;
    return false;
}

// For a code S the log reads "the server refused the call (SQLSTATE S)"; the server's message text
// never reaches it.
QString RemoteFailure(const QString& sqlState) {
    return sqlState.isEmpty() ? QStringLiteral("the server was not reached or gave no answer")
                              : QStringLiteral("the server refused the call (SQLSTATE ") + sqlState + QLatin1Char(')');
}

bool FailRemote(const char* store, QString* error, const QString& why, const QString& sqlState) {
    Failure(store, RemoteFailure(sqlState));
    if (error) *error = why;
    return false;
}

bool FailOn(const char* store, const db::Db& db, QString* error, const QString& why) {
    // A statement the program itself stopped did not fail: the caller hears why, the log nothing.
    if (const auto* local = dynamic_cast<const db::LocalDb*>(&db); local && local->interrupted()) {
        if (error) *error = why;
        return false;
    }
    // Any engine that is not a RemoteDb, the local one included, logs why itself.
    const auto* remote = dynamic_cast<const db::RemoteDb*>(&db);
    return remote ? FailRemote(store, error, why, remote->lastSqlState()) : Fail(store, error, why);
}

QString OpenFailure(const db::Db& db) {
    return db.lastError().isEmpty() ? QStringLiteral("无法打开本地数据库！") : db.lastError();
}

}  // namespace StoreLog
