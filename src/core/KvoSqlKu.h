// The remote state shared by the windows: login flag, the server's clock, the one message
// for an unreachable server.
#pragma once

#include <QDateTime>
#include <QString>

namespace KvoSqlKu {

extern bool RemoteLoggedIn;
extern QDateTime ServerTime;
extern QString RemoteErrorText;

// RemoteLoggedIn and ExamSignedIn False, ServerTime the local clock, RemoteErrorText its text.
void ResetRemoteState();
// RemoteUser back to empty texts, zeros and the not-set dates.
void ResetRemoteUser();

}  // namespace KvoSqlKu
