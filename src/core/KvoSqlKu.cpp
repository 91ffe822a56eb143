/*
 * Holds the program's remote login session, turns failed server calls into Chinese text for the
 * user, probes the server for its versions and clock, and reads question pictures from it. A login
 * hands its token and server to StartSession, which parks them in PendingToken and PendingServer;
 * assigning true to RemoteLoggedIn then takes them over, and assigning false drops them. Every
 * call made for the user goes to SessionServer with SessionToken, and a failed call passes its
 * SQLSTATE to DropRefusedSession, which ends the local session only when the server refused the
 * token. ReadServerVersions sets both versions and ServerTime together, either all from one answer
 * or all to their not-set values.
 */
#include "core/KvoSqlKu.h"

#include "core/Clock.h"
#include "core/FailureText.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoExamSignIn.h"
#include "core/KvoModImage.h"
#include "core/Prompts.h"
#include "core/db/RemoteDb.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include "core/KvoMainRecords.h"
#include "core/TextConstants.h"

namespace KvoSqlKu {

RemoteSession RemoteLoggedIn;
QString PendingToken;
QString PendingServer;

// A true with no pending token keeps whatever token is already held, so assigning true twice does
// not lose the session.
RemoteSession& RemoteSession::operator=(bool loggedIn) {
    if (!loggedIn) {
        m_token.clear();
        m_server.clear();
    } else if (!PendingToken.isEmpty()) {
        m_token = PendingToken;
        m_server = PendingServer;
    }
    // Cleared in both branches, so a later true can never take over the token of an older login.
    PendingToken.clear();
    PendingServer.clear();
    return *this;
}

// A token is valid only on the server that issued it, so while logged in the currently chosen
// server is ignored.
QString SessionServer() { return RemoteLoggedIn ? RemoteLoggedIn.server() : KvoBiaoZhun::ChosenServer(); }

void StartSession(const QString& token, const QString& server) {
    PendingToken = token;
    // An empty server means the chosen server at the moment of login; later changes of the chosen
    // server do not move the session.
    PendingServer = server.isEmpty() ? KvoBiaoZhun::ChosenServer() : server;
    RemoteLoggedIn = true;
}

bool DropRefusedSession(const QString& sqlState) {
    // Other failures, or a refusal with no session held, leave the state alone; the result tells
    // the caller whether the login was lost.
    if (sqlState != SessionRefusedState || !RemoteLoggedIn) return false;
    RemoteLoggedIn = false;
    return true;
}
bool EndSession(const QString& server, const QString& token) {
    // No token means nothing to end, and no connection is opened.
    if (token.isEmpty()) return false;
    db::RemoteDb db(server);
    // True only when the connection opens and zv_logout answers true; a failed query reads as
    // false.
    return db.isOpen() && db.query(QStringLiteral("SELECT zv_logout(?)"), {token}).scalar().toBool();
}

void Logout() {
    if (!RemoteLoggedIn) return;
    // Read before the flag is cleared, because clearing empties both; the local session ends
    // first, so a failing server call still leaves the program logged out.
    const QString token = SessionToken(), server = SessionServer();
    RemoteLoggedIn = false;
    EndSession(server, token);
}

namespace {

// The kind of value a server type takes, as the user types it.
QString valueKind(const QString& type) {
    // Trimmed and lowercased so that type names match whatever case the server uses.
    const QString t = type.trimmed().toLower();
    static const QRegularExpression varchar(
        QStringLiteral("^(?:character varying|varchar|character|char)\\((\\d+)\\)"));
    const QRegularExpressionMatch m = varchar.match(t);
    // For example, "character varying(20)" yields the text for at most 20 characters.
    if (m.hasMatch()) return QStringLiteral("不超过%1个字符的文字").arg(m.captured(1));
    if (t == QLatin1String("boolean")) return QStringLiteral("是或否（true/false，或1/0）");
    if (t == QLatin1String("smallint")) return QStringLiteral("-32768到32767之间的整数");
    if (t == QLatin1String("integer")) return QStringLiteral("整数");
    if (t == QLatin1String("bigint")) return QStringLiteral("整数");
    // The numeric prefix also covers forms with precision, such as numeric(10,2).
    if (t == QLatin1String("real") || t == QLatin1String("double precision") || t.startsWith(QLatin1String("numeric")))
        return QStringLiteral("数字（如 12 或 0.5）");
    // Covers timestamps both with and without a time zone.
    if (t.startsWith(QLatin1String("timestamp")))
        return QStringLiteral("日期时间（如 2026-12-31 或 2026-12-31 08:30:00）");
    if (t == QLatin1String("date")) return QStringLiteral("日期（如 2026-12-31）");
    if (t == QLatin1String("text") || t == QLatin1String("citext")) return QStringLiteral("文字");
    // An unknown or empty type gives empty text, and the caller then leaves out the sentence about
    // the kind of value.
    return {};
}

}  // namespace

QString ServerErrorText(const QString& sqlState, const QString& serverText, const QString& column) {
    // The technical text: the server's first line without its severity word.
    QString technical = serverText.section(QLatin1Char('\n'), 0, 0).trimmed();
    // Strips an English or Chinese severity word, so the first character checked below is the
    // reason itself.
    technical.remove(QRegularExpression(QStringLiteral("^(ERROR|FATAL|错误|致命错误):\\s*")));
    // The server's functions refuse with a reason of their own, written for the user in Chinese
    // (some after a bracketed name: "[试题]太长……"); the engine's own texts are English.
    static const QRegularExpression chinese(QStringLiteral("^(\\[[^\\]]*\\])?[^\\x00-\\x7f]"));
    if (chinese.match(technical).hasMatch()) return technical;
    const QString breaks = TextConstants::TwoLineBreaks;
    // The first two characters of the SQLSTATE are its class; for example, 23505 belongs to class
    // 23.
    const QString klass = sqlState.left(2);
    if (klass != QLatin1String("22") && klass != QLatin1String("23")) {
        // A lost connection, a time bound, a permission: the shared words for them.
        const QString known = FailureText::KnownReason(FailureText::Classify(serverText, sqlState));
        // The shared wording comes first; the refused-session text applies only when nothing
        // shared matched.
        if (!known.isEmpty()) return known;
        if (sqlState == SessionRefusedState) return QStringLiteral("远程登录已失效，请重新登录。");
        return technical.isEmpty() ? QStringLiteral("服务器未能完成此操作。")
                                   : QStringLiteral("服务器未能完成此操作。") + breaks + technical;
    }
    // The column: the caller's, else the one the server's text names.
    QString name = column.trimmed();
    if (name.isEmpty()) {
        // Matches either a quoted column name or the key name in a uniqueness detail such as Key
        // (名称)=(x); the whole text is searched, because the detail is often on a later line.
        static const QRegularExpression named(QStringLiteral("column \"([^\"]+)\"|Key \\(([^)=]+)\\)="));
        const QRegularExpressionMatch m = named.match(serverText);
        // An empty first capture means the Key alternative matched.
        if (m.hasMatch()) name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
    }
    const QString where =
        name.isEmpty() ? QStringLiteral("输入的值") : QStringLiteral("【") + name + QStringLiteral("】的值");
    // The kind of value: the type the server names ("for type boolean", "character varying(20)").
    static const QRegularExpression typed(
        QStringLiteral("(?:for type|type) ((?:character varying|timestamp without time zone|timestamp with time zone|"
                       "double precision|[a-z]+)(?:\\(\\d+\\))?)"));
    // With no type named, the capture is empty and valueKind returns empty text.
    QString kind = valueKind(typed.match(serverText).captured(1));
    if (kind.isEmpty()) {
        static const QRegularExpression ranged(
            QStringLiteral("^(smallint|integer|bigint|real|double precision) out of range"));
        // Range errors name their type only at the start of the technical line, for example
        // "smallint out of range".
        kind = valueKind(ranged.match(technical).captured(1));
    }
    const QString takes = kind.isEmpty() ? QString() : QStringLiteral("此列应填写") + kind + QStringLiteral("。");
    QString text;
    if (sqlState == QLatin1String("22001"))
        text = where + QStringLiteral("太长。") + takes;
    else if (sqlState == QLatin1String("22003"))
        text = where + QStringLiteral("超出了允许的范围。") + takes;
    else if (klass == QLatin1String("22"))
        text = where + QStringLiteral("无效。") + takes;
    else if (sqlState == QLatin1String("23505"))
        text = where + QStringLiteral("已经存在，不能重复。");
    else if (sqlState == QLatin1String("23502"))
        text = (name.isEmpty() ? QStringLiteral("必填的一项") : QStringLiteral("【") + name + QStringLiteral("】")) +
               QStringLiteral("不能为空。");
    else if (sqlState == QLatin1String("23503"))
        text = where + QStringLiteral("在关联的数据中不存在。");
    else
        text = where + QStringLiteral("不符合数据库的规定。") + takes;
    // Example: 23505 with Key (名称)= and no column given yields "【名称】的值已经存在，不能重复。", a blank line,
    // then the technical text.
    return technical.isEmpty() ? text : text + breaks + technical;
}

QDateTime ServerTime;
float RemoteProgramVersion = 0.0f;
float RemoteParameterVersion = 0.0f;

namespace {
// The host of a keyword/value connection text; a path (Unix socket) counts as this machine.
bool hostIsThisMachine(const QString& conn) {
    // Takes the first host or hostaddr value, quoted or not.
    static const QRegularExpression hostKey(QStringLiteral("(?:^|\\s)(?:host|hostaddr)\\s*=\\s*'?([^\\s']+)"));
    const QRegularExpressionMatch m = hostKey.match(conn);
    if (!m.hasMatch()) return false;
    const QString host = m.captured(1);
    // A path starting with a slash is a Unix socket on this machine.
    if (host.startsWith(QLatin1Char('/')) || host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress addr(host);
    // A host name that is not a literal address counts as another machine; it is not resolved.
    if (addr.isNull()) return false;
    if (addr.isLoopback()) return true;
    // Catches connection texts that name one of this machine's own interface addresses.
    return QNetworkInterface::allAddresses().contains(addr);
}
}  // namespace

void ResetRemoteState() {
    RemoteLoggedIn = false;
    PendingToken.clear();
    PendingServer.clear();
    KvoExamSignIn::ResetExamSignIn();
    // Without a probe, server time falls back to the local clock.
    ServerTime = Clock::now();
}

bool IsOnline() { return IsOnline(KvoBiaoZhun::ChosenServer()); }

bool IsOnline(const QString& remoteConnection) {
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto f = i.flags();
        // An interface counts only if it is up, running, not loopback, and has an address.
        if ((f & QNetworkInterface::IsUp) && (f & QNetworkInterface::IsRunning) &&
            !(f & QNetworkInterface::IsLoopBack) && !i.addressEntries().isEmpty())
            return true;
    }
    return hostIsThisMachine(remoteConnection);
}

bool ReadServerVersions(const QString& conn) {
    db::RemoteDb db;
    db.setRepeatable(true);  // a read: safe to send again on a new connection
    db.open(conn);
    const db::Rows r =
        db.isOpen() ? db.query(QStringLiteral("SELECT \"verRq7\", \"verSql\", \"SqlNow\" FROM \"ReadRq7SqlVersion\"()"))
                    : db::Rows::failure(db.lastError());
    QDateTime now;
    // Requires exactly one row with both versions present, and a time in exactly this format;
    // otherwise now stays invalid.
    if (r.ok() && r.size() == 1 && !r[0].at(0).isNull() && !r[0].at(1).isNull())
        now = QDateTime::fromString(r[0].at(2).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!now.isValid()) {
        RemoteProgramVersion = 0.0f;
        RemoteParameterVersion = 0.0f;
        // A failed probe leaves zero versions and the not-set date, so callers can detect it.
        ServerTime = KvoMain::DateTimeNotSet();
        return false;
    }
    RemoteProgramVersion = static_cast<float>(r[0].at(0).toDouble());
    RemoteParameterVersion = static_cast<float>(r[0].at(1).toDouble());
    ServerTime = now;
    return true;
}

bool TestConnectionString(const QString& conn) { return ReadServerVersions(conn); }

bool CheckRemoteServer() {
    using KvoBiaoZhun::BackupRemoteString;
    if (ReadServerVersions(KvoBiaoZhun::ChosenServer())) return true;
    QString text;
    // When the backup is already the chosen server, there is nothing else to try.
    if (BackupRemoteString == KvoBiaoZhun::ChosenServer()) {
        text = QStringLiteral("备用【远程数据库连接串】也无法使用? 远程服务器无法应答！");
    } else {
        // The backup stays chosen even when its own probe fails.
        KvoBiaoZhun::SetChosenServer(BackupRemoteString);
        if (ReadServerVersions(BackupRemoteString)) return true;
        text = QStringLiteral("两个【远程数据库连接串】都无法使用? 远程服务器无法应答！ ");
    }
    Prompts::message(text + TextConstants::TwoLineBreaks +
                     QStringLiteral("如在局域网内部，可安装【微软局域网及互联网数据补丁SQLNCLI.MSI】后再试！"));
    return false;
}

bool ExtractRemotePicture(const QString& questionNumber, const QString& path, int mode) {
    QByteArray bytes;
    bool found = false;
    if (RemoteLoggedIn) {
        db::RemoteDb db;
        db.setRepeatable(true);  // a read: safe to send again on a new connection
        db.open(SessionServer(), db::RemoteDb::kPictureTimeoutSec);
        const db::Rows r = db.isOpen()
                               ? db.query(QStringLiteral("SELECT 位图 FROM zv_question_picture(?, ?, ?)"),
                                          {SessionToken(), questionNumber, mode == KvoModImage::AnswerPicture ? 2 : 1})
                               : db::Rows::failure(db.lastError());
        if (r.ok() && r.size() == 1 && !r[0].at(0).isNull()) {
            bytes = r[0].at(0).toBytes();
            found = true;
        }
        // Only a failed query can drop the session; an empty result does not.
        if (!r.ok()) DropRefusedSession(db.lastSqlState());
    }
    // When the user is not logged in or no picture came back, a null pointer is passed instead of
    // bytes.
    return KvoModImage::WritePictureFile(found ? &bytes : nullptr, path);
}

// Replaces the record with a default-constructed one.
void ResetRemoteUser() { KvoMain::RemoteUser = KvoMain::RemoteUserRecord(); }

}  // namespace KvoSqlKu
