// What a failed connection, server call or file operation tells the user: a box leads with the
// program's own Chinese text and gives the reason after it. The reasons a user meets most (the
// server refused or lost the connection, it did not answer in time, a permission, a full disk)
// are said in Chinese; any other reason is given as the system wrote it.
#pragma once

#include <QString>

namespace FailureText {

// The known reasons, read from the system's text (libpq's, the server's, a file's) and, for a
// server's answer, its SQLSTATE, and SQLite's texts for the local database.
enum class Kind {
    Other,             // none of the below: the text is shown as it stands
    Refused,           // no server listens at the address, or it refused the connection
    HostUnknown,       // the server's name does not resolve
    Lost,              // the connection broke, or the server ended it
    ConnectTimeout,    // the server did not answer the connection in time
    StatementTimeout,  // the server did not finish the call in its time bound
    LockTimeout,       // the data to change was held by another call past the wait bound
    Permission,        // a file, folder or operation the user may not use
    DiskFull,          // no space left where the data goes
    NotFound,          // the file or folder named does not exist
    Damaged,           // the database file is damaged, or not a database of this program
    DiskIo,            // the disk could not be read or written
    CannotOpen,        // the database file, or the file SQLite keeps beside it while it writes,
                       // cannot be opened (missing, or its folder may not be written)
};

Kind Classify(const QString& systemText, const QString& sqlState = QString());
// The connection itself failed (refused, unknown host, lost, no answer to connect): nothing of
// the call can be known to have happened, and the next call may work once the network does.
bool IsConnectionFailure(Kind kind);
inline bool IsConnectionFailure(const QString& systemText, const QString& sqlState = QString()) {
    return IsConnectionFailure(Classify(systemText, sqlState));
}

// The reason in the user's words: a known kind in Chinese, else the system's text (trimmed);
// empty for an empty text.
QString Reason(const QString& systemText, const QString& sqlState = QString());
// A known kind's Chinese text; empty for Other.
QString KnownReason(Kind kind);

// The text of a box: the lead, then the reason after an empty line; the lead alone when there is
// no reason.
QString Compose(const QString& lead, const QString& reason);
// Compose(lead, Reason(systemText, sqlState)).
QString Explain(const QString& lead, const QString& systemText, const QString& sqlState = QString());

}  // namespace FailureText
