// User accounts: the local 用户表 row of each user with its settings, and the remote login.
#pragma once

#include "core/UserRecord.h"

#include <QString>

namespace db {
class LocalDb;
class RemoteDb;
}  // namespace db

namespace KvoYongHu {

// What the local row holds in place of a password: it shows that one was given, never what
// it was. The login window asks for the password again.
inline const QString RememberedPasswordMarker = QStringLiteral("********");

// Reads the user's local row into CurrentUser (level capped at 6 while not logged in
// remotely), then settles the current paper. The row is read into a copy that is taken over
// only when the read succeeded: a failed read never leaves a mix of two users.
bool LoadUserSettings(const QString& userId, QString* error = nullptr);
// Writes 用户号, 信誉度, 位关联 and the password marker of CurrentUser into the local row,
// adding the row when it is missing.
bool SaveCurrentUser(const QString& userId, QString* error = nullptr);
// Checks id and password on the server; 1 first login, 2 later login, 0 no such user or a
// wrong password, -1 failure (the reason in error, and logged), LoginLocked when the server
// delays the id's next check from this address after failures (LoginWaitSeconds says how long;
// the check is not made). The server counts the login with its own clock and answers a
// session token, kept in KvoSqlKu::PendingToken until RemoteLoggedIn takes it over.
constexpr int LoginLocked = -2;
// The server could not make a password change now: the account's row is being changed.
constexpr int Busy = -3;
// The same, for a caller that gave a PasswordRetry: it tries again RetryMilliseconds later
// through RetryRemotePasswordChange, from a timer of its own, so that no thread sleeps and the
// window keeps painting. After RetryLimit such answers the answer is Busy.
constexpr int TryAgain = -4;
constexpr int RetryMilliseconds = 300;
constexpr int RetryLimit = 2;
extern int LoginWaitSeconds;
int LoginRemoteUser(const QString& userId, const QString& password, QString* error = nullptr);
// Reads the session user's row again into RemoteUser and takes its identity into CurrentUser.
// False without a session, or when the session is not userId's.
bool ReloadRemoteUser(const QString& userId);
// ReloadRemoteUser in three steps, so that the read and the local row can be left to a worker
// while the window's thread goes on: made on the window's thread (it copies the session token,
// the connection text and the password), read() and save() on any one thread at a time (they
// touch no shared record), take() back on the window's thread.
class UserReload {
public:
    explicit UserReload(const QString& userId);
    // Reads the session user's row over a pooled connection of its own, or over db. False
    // without a session, on failure (logged), or when the session is not userId's.
    bool read();
    bool read(db::RemoteDb& db);
    // After a successful read, writes the row SaveCurrentUser writes once take() has made the
    // user the current one; false without a read or on failure.
    bool save(db::LocalDb& local, QString* error = nullptr) const;
    // Makes the read user RemoteUser and takes its identity into CurrentUser; after a failed
    // read resets RemoteUser and ends a session the server refused. The read's success.
    bool take();

private:
    QString m_userId, m_token, m_remoteText, m_password;
    KvoMain::RemoteUserRecord m_user;
    QString m_sqlState;  // of a failed read
    bool m_read = false;
};
// 用户号, 密码, 信誉度 and 位关联 of RemoteUser into CurrentUser, without the level cap.
void AdoptRemoteUser();
// Changes a remote password through the session: 0 no such account, 1 the old password is
// wrong, 2 changed, -1 failure (no session, no connection, refused by the server; the reason in
// error, and logged), LoginLocked as for the login, Busy, or TryAgain when retry is given. The
// server checks the old password like a login (its failures count toward the same delay)
// unless it holds the caller as an administrator.
struct PasswordRetry {
    QString userId, oldPassword, newPassword;
    QString ticket;  // the check the server recorded, whose outcome is still to come
    int tries = 0;
};
int ChangeRemotePassword(const QString& userId, const QString& oldPassword, const QString& newPassword,
                         PasswordRetry* retry = nullptr, QString* error = nullptr);
// Goes on with a change that answered TryAgain: the check again, or the outcome of the check
// the server recorded (its ticket stays good). The same answers as ChangeRemotePassword.
int RetryRemotePasswordChange(PasswordRetry& retry, QString* error = nullptr);
// Marks in the local row of the id that a password was given (the marker, never the password);
// false when the row is missing or on failure. Nothing is added.
bool SetLocalPassword(const QString& userId, const QString& password);
// Stores the user's current paper; false when no row was changed.
bool SetUserCurrentPaper(const QString& databaseFile, const QString& databasePassword, const QString& userId,
                         const QString& paperNumber, QString* error = nullptr);
// Stores the minutes used of the current mock test; false when no row was changed.
bool SetUsedMinutes(int minutes);

}  // namespace KvoYongHu
