// The remote state shared by the windows: login flag, the server's clock, the one message
// for an unreachable server.
#pragma once

#include <QDateTime>
#include <QString>

namespace KvoSqlKu {

extern bool RemoteLoggedIn;
extern QDateTime ServerTime;
extern QString RemoteErrorText;

// Results of the last probe of the server: 0, 0 and 2010-1-1 after a failed one.
extern float RemoteProgramVersion;
extern float RemoteParameterVersion;

// RemoteLoggedIn and ExamSignedIn False, ServerTime the local clock, RemoteErrorText its text.
void ResetRemoteState();
// RemoteUser back to empty texts, zeros and the not-set dates.
void ResetRemoteUser();

// True when a network interface other than loopback is up, or when the host of the current
// remote connection text is this machine (a server on the same computer counts).
bool IsOnline();
// The remote probe: runs the server's version function on that connection text and takes
// its three answers. No message; never changes RemoteConnectionString.
bool ReadServerVersions(const QString& conn);
bool TestConnectionString(const QString& conn);
// Probes RemoteConnectionString; on failure switches once to BackupRemoteString when that
// differs and probes again; shows one message when the server cannot be reached.
bool CheckRemoteServer();
// A question picture of the server's 总题库 written to a file, as ExtractPicture does locally.
bool ExtractRemotePicture(const QString& questionNumber, const QString& path, int mode);

}  // namespace KvoSqlKu
