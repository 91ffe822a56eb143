/*
 * Holds the server connection texts and builds them. The shipped primary and backup texts are
 * deciphered from VersionRecord, so LoadVersionTable must run before UseDefaultRemoteStrings. The
 * chosen server sits behind a mutex because workers read it; it is copied once when a remote call
 * starts. Host names are checked and passwords quoted before they go into a text.
 */
#include "core/KvoBiaoZhunRemote.h"

#include "core/KvoBanBen.h"
#include "core/Prompts.h"
#include "core/StoreLog.h"
#include "core/TextConstants.h"

#include <QHostAddress>
#include <QMutex>
#include <QRegularExpression>

namespace KvoBiaoZhun {

namespace {
constexpr StoreLog::Reporter fail("KvoBiaoZhun");

// The chosen server, read by remote operations on workers too.
QMutex remoteLock;
QString RemoteConnectionString;
}  // namespace

QString PrimaryRemoteString;
QString BackupRemoteString;
QString DefaultServerTemplate;
int ServerPort = 3873;
QString BackupServerTemplate;

// Backslashes are doubled first, so the backslashes added before quotes are not doubled again.
// Example: it's gives 'it\'s'.
QString QuoteConnectionValue(QString value) {
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\''), QStringLiteral("\\'"));
    return QLatin1Char('\'') + value + QLatin1Char('\'');
}

void UseDefaultRemoteStrings() {
    using KvoBanBen::VersionRecord;
    // The stored fields keep quote markers; ApplyTextCipher turns them back before deciphering.
    PrimaryRemoteString = KvoBanBen::ApplyTextCipher(VersionRecord.SQL数据库, KvoBanBen::CipherSeed);
    BackupRemoteString = KvoBanBen::ApplyTextCipher(VersionRecord.Sql串地址, KvoBanBen::CipherSeed);
    SetChosenServer(PrimaryRemoteString);
}

void UseDedicatedServer(const QString& conn) {
    PrimaryRemoteString = conn;
    BackupRemoteString = conn;
    SetChosenServer(conn);
}

QString ChosenServer() {
    const QMutexLocker lock(&remoteLock);
    return RemoteConnectionString;
}

void SetChosenServer(const QString& conn) {
    const QMutexLocker lock(&remoteLock);
    RemoteConnectionString = conn;
}

// QHostAddress accepts IPv4 and IPv6. Otherwise the text must be dot-separated labels of 1 to 63
// letters, digits or hyphens, none starting or ending with a hyphen. \z rejects a trailing
// newline, and blanks, quotes and '=' never pass.
bool IsServerAddress(const QString& address) {
    if (address.isEmpty() || address.size() > 253) return false;
    if (!QHostAddress(address).isNull()) return true;
    static const QRegularExpression host(QStringLiteral(
        "^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\z"));
    return host.match(address).hasMatch();
}

QString MaskConnectionPassword(const QString& conn) {
    // The value is either a single-quoted text with backslash escapes (an unclosed one runs to the
    // end) or a run of non-blanks. Example: password='a\'b' becomes password=*******.
    static const QRegularExpression password(QStringLiteral("(password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?|\\S*)"));
    QString out = conn;
    return out.replace(password, QStringLiteral("\\1*******"));
}

QString ServerConnectionText(const QString& host, const QString& password) {
    // Only the password is quoted: the host goes in as it is, so it must have passed
    // IsServerAddress first.
    return QStringLiteral(
               "host=%1 port=%2 dbname=PvnRiRe100 user=pvn password=%3 connect_timeout=15 "
               "sslmode=verify-full sslrootcert=%4 "
               "options='-c statement_timeout=15000 -c default_transaction_read_only=off'")
        .arg(host, QString::number(ServerPort), QuoteConnectionValue(password), RootCertificateFile);
}

int CountTableRows(const QString& conn, const QString& table, const db::Clause& condition) {
    // The name is checked and trimmed before it enters the statement; the condition's text follows
    // after a blank, with its values bound as parameters.
    if (!IsKnownTable(table)) return fail.count(nullptr, QStringLiteral("未知的表名：") + table);
    auto db = OpenConnection(conn);
    if (!db->isOpen()) return fail.count(nullptr, QStringLiteral("无法打开数据库连接。"));
    const db::Rows r = db->query(
        QStringLiteral("SELECT count(*) AS RsCount FROM ") + table.trimmed() + QLatin1Char(' ') + condition.text,
        condition.params);
    if (!r.ok() || r.empty()) return fail.count(nullptr, r.error());
    // A count that does not read as a number gives -1.
    return r.scalar().toInt(-1);
}

// Opens its own connection for the single statement.
int ExecuteLocal(const QString& sql, const db::Params& params) {
    db::LocalDb db = OpenLocal();
    if (!db.isOpen()) return fail.count(nullptr, StoreLog::OpenFailure(db));
    const qint64 n = db.exec(sql, params);
    if (n < 0) return fail.count(nullptr, db.lastError());
    return static_cast<int>(n);
}

int ExecuteRemote(const QString& sql, const db::Params& params) {
    db::RemoteDb db(ChosenServer());
    // A connection that does not open counts as a failure without running the statement.
    const qint64 n = db.isOpen() ? db.exec(sql, params) : -1;
    if (n < 0) {
        Prompts::message(TextConstants::RemoteErrorText, QString(), Prompts::Icon::Critical);
        return -1;
    }
    return static_cast<int>(n);
}

}  // namespace KvoBiaoZhun
