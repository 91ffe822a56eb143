// Device tokens: after a right password the server hands the program a random token for that
// id (a user's login, an examinee of a category); the program presents it with its later checks
// of the same id, which the server then counts apart from everyone else's, so that failures of
// other clients behind the same address (a NAT, a pooler) do not keep this program out. The
// tokens are secrets: kept in the local database, enciphered as the connection texts are, one
// per server and key, never logged or shown.
#pragma once

#include <QString>

namespace KvoDeviceTokens {

// The key of a user's login and password checks, and of an examinee's sign-in.
QString LoginKey(const QString& userId);
QString ExamKey(const QString& category, const QString& examinee);

// The token this program holds for the key on the server that conninfo reaches; empty when it
// holds none or the local database cannot be read.
QString Find(const QString& conninfo, const QString& key);
// Keeps the token the server handed for the key (an empty one keeps what is there: the server
// answers none when the one presented stays good). A failed write is logged, without the token:
// the next check then goes without one.
void Keep(const QString& conninfo, const QString& key, const QString& token);

// How many tokens the local database keeps at most; the ones written longest ago go first.
constexpr int kMostKept = 200;

}  // namespace KvoDeviceTokens
