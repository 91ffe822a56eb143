/*
 * Turns a failure's system text and, for a server's answer, its SQLSTATE into a Kind, then into
 * the reason a user reads and the text of a box. Classify settles the kind: three exact SQLSTATE
 * codes first, then the phrase table in its order, then SQLSTATE class prefixes, else Other.
 * KnownReason gives a kind's Chinese text. Reason falls back to the trimmed system text when that
 * text is empty. Compose joins a lead and a reason. Explain chains all of these.
 */
#include "core/FailureText.h"

#include "core/TextConstants.h"

#include <array>

namespace FailureText {

namespace {

// Phrases of libpq, the server, PgBouncer, SQLite and the C library (strerror, which Qt's file
// classes report), compared without regard to case; the first kind whose phrase occurs wins.
struct Phrase {
    // The kind a match gives; several phrases share one kind.
    Kind kind;
    // Lower case throughout, since Classify lowers only the system text before it looks.
    const char* text;
};
// Order decides between phrases that occur together: for "could not connect to server: Connection
// timed out", "connection timed out" comes first and gives ConnectTimeout, not the later Refused
// of "could not connect to server".
constexpr std::array kPhrases{
    Phrase{Kind::LockTimeout, "lock timeout"},
    Phrase{Kind::LockTimeout, "could not obtain lock"},
    Phrase{Kind::LockTimeout, "database is locked"},        // SQLite, past its busy wait
    Phrase{Kind::LockTimeout, "database table is locked"},
    Phrase{Kind::StatementTimeout, "statement timeout"},
    Phrase{Kind::ConnectTimeout, "timeout expired"},
    Phrase{Kind::ConnectTimeout, "connection timed out"},
    Phrase{Kind::ConnectTimeout, "query_wait_timeout"},
    Phrase{Kind::HostUnknown, "could not translate host name"},
    Phrase{Kind::HostUnknown, "name or service not known"},
    Phrase{Kind::Refused, "connection refused"},
    Phrase{Kind::Refused, "no route to host"},
    Phrase{Kind::Refused, "network is unreachable"},
    Phrase{Kind::Refused, "could not connect to server"},
    Phrase{Kind::Refused, "no more connections allowed"},
    // libpq's text for a socket with no server behind it ends in the system's "No such file".
    Phrase{Kind::Refused, "is the server running"},
    Phrase{Kind::Lost, "server closed the connection unexpectedly"},
    Phrase{Kind::Lost, "no connection to the server"},
    Phrase{Kind::Lost, "not connected to the server"},
    Phrase{Kind::Lost, "connection not open"},
    Phrase{Kind::Lost, "connection to server was lost"},
    Phrase{Kind::Lost, "ssl syscall error"},
    Phrase{Kind::Lost, "ssl connection has been closed unexpectedly"},
    Phrase{Kind::Lost, "could not send data to server"},
    Phrase{Kind::Lost, "could not receive data from server"},
    Phrase{Kind::Lost, "broken pipe"},
    Phrase{Kind::Lost, "connection reset by peer"},
    Phrase{Kind::Lost, "terminating connection"},
    Phrase{Kind::Lost, "server conn crashed"},
    Phrase{Kind::DiskFull, "no space left on device"},
    Phrase{Kind::DiskFull, "disk quota exceeded"},
    Phrase{Kind::DiskFull, "database or disk is full"},
    Phrase{Kind::DiskFull, "could not extend file"},
    Phrase{Kind::Permission, "permission denied"},
    Phrase{Kind::Permission, "operation not permitted"},
    Phrase{Kind::Permission, "read-only file system"},
    Phrase{Kind::Permission, "access is denied"},
    Phrase{Kind::Permission, "attempt to write a readonly database"},
    Phrase{Kind::NotFound, "no such file or directory"},
    Phrase{Kind::Damaged, "file is not a database"},
    Phrase{Kind::Damaged, "file is encrypted or is not a database"},
    Phrase{Kind::Damaged, "database disk image is malformed"},
    Phrase{Kind::DiskIo, "disk i/o error"},
    Phrase{Kind::DiskIo, "input/output error"},
    Phrase{Kind::CannotOpen, "unable to open database file"},
};

}  // namespace

Kind Classify(const QString& systemText, const QString& sqlState) {
    // The server's precise codes first (its text may be in another language), then the texts,
    // then the codes of a connection's failure in general.
    if (sqlState == QLatin1String("55P03")) return Kind::LockTimeout;
    // Checked before the texts, so a server writing in another language still gets DiskFull here.
    if (sqlState == QLatin1String("53100")) return Kind::DiskFull;
    if (sqlState == QLatin1String("42501")) return Kind::Permission;
    // Lowered once, so every phrase compares without regard to case.
    const QString text = systemText.toLower();
    for (const Phrase& p : kPhrases)
        if (text.contains(QLatin1String(p.text))) return p.kind;
    // Comes after the texts, so a text match wins. An "08006" with "could not translate host name"
    // gives HostUnknown, not Lost. An empty sqlState matches no prefix and falls to Other.
    if (sqlState.startsWith(QLatin1String("08")) || sqlState.startsWith(QLatin1String("57P"))) return Kind::Lost;
    return Kind::Other;
}

// StatementTimeout and LockTimeout are left out: there the server answered, so the connection
// itself held.
bool IsConnectionFailure(Kind kind) {
    return kind == Kind::Refused || kind == Kind::HostUnknown || kind == Kind::Lost || kind == Kind::ConnectTimeout;
}

// The switch covers every Kind, and its returns are the only non-empty results.
QString KnownReason(Kind kind) {
    switch (kind) {
    case Kind::Refused: return QStringLiteral("服务器拒绝连接：服务器可能没有启动，或地址、端口不对。");
    case Kind::HostUnknown: return QStringLiteral("找不到服务器：服务器的名称无法解析，请检查网络设置。");
    case Kind::Lost: return QStringLiteral("与服务器的连接已经断开。");
    case Kind::ConnectTimeout: return QStringLiteral("连接服务器超时：网络不通或服务器没有应答。");
    case Kind::StatementTimeout: return QStringLiteral("服务器没有在限定的时间内完成此操作（执行超时）。");
    case Kind::LockTimeout: return QStringLiteral("要修改的数据正被其他操作占用，等待超时。");
    case Kind::Permission: return QStringLiteral("没有权限：不允许访问或写入（文件或文件夹只读，或权限不足）。");
    case Kind::DiskFull: return QStringLiteral("磁盘空间已满。");
    case Kind::NotFound: return QStringLiteral("找不到指定的文件或文件夹。");
    case Kind::Damaged: return QStringLiteral("数据库文件已损坏，或不是本程序的数据库文件。");
    case Kind::DiskIo: return QStringLiteral("磁盘读写出错。");
    case Kind::CannotOpen:
        return QStringLiteral("无法打开数据库文件：文件或其所在的文件夹不存在，或者文件夹不能写入（写入时须在其中建立临时文件）。");
    // Other breaks to the empty return, which Reason takes as its cue to show the system's own
    // text.
    case Kind::Other: break;
    }
    return {};
}

QString Reason(const QString& systemText, const QString& sqlState) {
    const QString known = KnownReason(Classify(systemText, sqlState));
    // An empty or blank systemText classifies as Other and so gives an empty reason.
    return known.isEmpty() ? systemText.trimmed() : known;
}

QString Compose(const QString& lead, const QString& reason) {
    // A reason of only spaces counts as none and leaves the lead alone.
    if (reason.trimmed().isEmpty()) return lead;
    // The reason is given untrimmed here; Reason has already trimmed the texts it passes through.
    if (lead.isEmpty()) return reason;
    return lead + TextConstants::TwoLineBreaks + reason;
}

QString Explain(const QString& lead, const QString& systemText, const QString& sqlState) {
    return Compose(lead, Reason(systemText, sqlState));
}

}  // namespace FailureText
