// The remote state shared by the windows: login flag, the server's clock, the one message
// for an unreachable server.
#pragma once

#include "core/TextConstants.h"

#include <QDateTime>
#include <QString>

namespace KvoSqlKu {

// The remote login state: true exactly while the program holds the session token of a
// successful login. The server decides everything by that token; the client only carries it.
class RemoteSession {
public:
    operator bool() const { return !m_token.isEmpty(); }
    // true takes over the token of the last successful LoginRemoteUser and the server it was
    // given on (without one it stays as it was); false drops the token.
    RemoteSession& operator=(bool loggedIn);
    const QString& token() const { return m_token; }
    // The server that gave the token: a token means nothing to another server.
    const QString& server() const { return m_server; }

private:
    QString m_token;
    QString m_server;
};

extern RemoteSession RemoteLoggedIn;
// The token of the last successful LoginRemoteUser and the server that gave it, until
// RemoteLoggedIn takes them over.
extern QString PendingToken;
extern QString PendingServer;
// The token that functions acting for the user send first; empty when not logged in.
inline const QString& SessionToken() { return RemoteLoggedIn.token(); }
// The server every call made for the logged-in user goes to: the one the user logged in on,
// whichever server is chosen since. Without a session, the chosen server
// (KvoBiaoZhun::ChosenServer), which then refuses what needs a login.
QString SessionServer();
// Holds the given token as the running session, given by that server (the login window, tests:
// by default the chosen server).
void StartSession(const QString& token, const QString& server = QString());
// SQLSTATE of the server's answer to a token it no longer knows (expired, replaced, logged out).
inline const QString SessionRefusedState = QStringLiteral("28000");
// After a failed call made with the session token: when the server refused the token itself,
// the program is no longer remotely logged in. True when it dropped the session.
bool DropRefusedSession(const QString& sqlState);
// Ends the session of a token on the server that gave it (zv_logout), on a connection of its
// own; a failure is ignored (the session then lapses on the server). True when the server
// ended it.
bool EndSession(const QString& server, const QString& token);
// Ends the running session on the server, then the program is no longer remotely logged in:
// when the program ends and when another user logs in.
void Logout();

// The user's text for a failed server call, in Chinese: the server's own refusals (its
// functions give their reasons in Chinese) as they stand; an invalid value (SQLSTATE class 22)
// or a violated constraint (class 23) said with the column and the kind of value it takes,
// then the server's technical text. column: the column the call wrote, when the caller knows
// it (else the one the server names, if any).
QString ServerErrorText(const QString& sqlState, const QString& serverText, const QString& column = QString());
extern QDateTime ServerTime;
// The one message for an unreachable server.
inline const QString& RemoteErrorText = TextConstants::RemoteErrorText;

// Results of the last probe of the server: 0, 0 and 2010-1-1 after a failed one.
extern float RemoteProgramVersion;
extern float RemoteParameterVersion;

// RemoteLoggedIn and ExamSignedIn False (no token held), ServerTime the local clock.
void ResetRemoteState();
// RemoteUser back to empty texts, zeros and the not-set dates.
void ResetRemoteUser();

// True when a network interface other than loopback is up, or when the host of the current
// remote connection text is this machine (a server on the same computer counts).
bool IsOnline();
// The same for a given connection text; reads no shared state, so a worker may ask it.
bool IsOnline(const QString& remoteConnection);
// The remote probe: runs the server's version function on that connection text and takes
// its three answers. No message; never changes the chosen server.
bool ReadServerVersions(const QString& conn);
bool TestConnectionString(const QString& conn);
// Probes the chosen server; on failure switches once to BackupRemoteString when that
// differs and probes again; shows one message when the server cannot be reached.
bool CheckRemoteServer();
// A question picture of the server's 总题库 written to a file, as ExtractPicture does locally;
// the server gives it to the session's user when the question is theirs or they administer.
bool ExtractRemotePicture(const QString& questionNumber, const QString& path, int mode);

}  // namespace KvoSqlKu
