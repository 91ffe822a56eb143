#include "core/KvoSqlKu.h"

#include "core/Clock.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoModImage.h"
#include "core/Prompts.h"
#include "core/db/RemoteDb.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include "core/KvoMain.h"
#include "core/KvoSqlKaoShi.h"

namespace KvoSqlKu {

RemoteSession RemoteLoggedIn;
QString PendingToken;

RemoteSession& RemoteSession::operator=(bool loggedIn) {
    if (!loggedIn)
        m_token.clear();
    else if (!PendingToken.isEmpty())
        m_token = PendingToken;
    PendingToken.clear();
    return *this;
}

void StartSession(const QString& token) {
    PendingToken = token;
    RemoteLoggedIn = true;
}

bool DropRefusedSession(const QString& sqlState) {
    if (sqlState != SessionRefusedState || !RemoteLoggedIn) return false;
    RemoteLoggedIn = false;
    return true;
}
QDateTime ServerTime;
QString RemoteErrorText;
float RemoteProgramVersion = 0.0f;
float RemoteParameterVersion = 0.0f;

namespace {
// The host of a keyword/value connection text; a path (Unix socket) counts as this machine.
bool hostIsThisMachine(const QString& conn) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("(?:^|\\s)(?:host|hostaddr)\\s*=\\s*'?([^\\s']+)")).match(conn);
    if (!m.hasMatch()) return false;
    const QString host = m.captured(1);
    if (host.startsWith(QLatin1Char('/')) || host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress addr(host);
    if (addr.isNull()) return false;
    if (addr.isLoopback()) return true;
    return QNetworkInterface::allAddresses().contains(addr);
}
}  // namespace

void ResetRemoteState() {
    RemoteLoggedIn = false;
    PendingToken.clear();
    KvoSqlKaoShi::ExamSignedIn = false;
    KvoSqlKaoShi::ExamToken.clear();
    ServerTime = Clock::now();
    RemoteErrorText = QStringLiteral("无法打开远程数据库！可能网络出现问题或远程服务器忙碌无应答？") +
                      QStringLiteral("\r\n\r\n") +
                      QStringLiteral("请检查网络线路。如线路连接良好，可稍后再试；如总不能连接，请联系管理员。");
}

bool IsOnline() {
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto f = i.flags();
        if ((f & QNetworkInterface::IsUp) && (f & QNetworkInterface::IsRunning) && !(f & QNetworkInterface::IsLoopBack) &&
            !i.addressEntries().isEmpty())
            return true;
    }
    return hostIsThisMachine(KvoBiaoZhun::RemoteConnectionString);
}

bool ReadServerVersions(const QString& conn) {
    db::RemoteDb db(conn);
    const db::Rows r = db.isOpen()
                           ? db.query(QStringLiteral("SELECT \"verRq7\", \"verSql\", \"SqlNow\" FROM \"ReadRq7SqlVersion\"()"))
                           : db::Rows::failure(db.lastError());
    QDateTime now;
    if (r.ok() && r.size() == 1 && !r[0].at(0).isNull() && !r[0].at(1).isNull())
        now = QDateTime::fromString(r[0].at(2).toString(), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!now.isValid()) {
        RemoteProgramVersion = 0.0f;
        RemoteParameterVersion = 0.0f;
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
    using KvoBiaoZhun::RemoteConnectionString;
    if (ReadServerVersions(RemoteConnectionString)) return true;
    QString text;
    if (BackupRemoteString == RemoteConnectionString) {
        text = QStringLiteral("备用【远程数据库连接串】也无法使用? 远程服务器无法应答！");
    } else {
        RemoteConnectionString = BackupRemoteString;
        if (ReadServerVersions(RemoteConnectionString)) return true;
        text = QStringLiteral("两个【远程数据库连接串】都无法使用? 远程服务器无法应答！ ");
    }
    Prompts::message(text + QStringLiteral("\r\n\r\n") +
                     QStringLiteral("如在局域网内部，可安装【微软局域网及互联网数据补丁SQLNCLI.MSI】后再试！"));
    return false;
}

bool ExtractRemotePicture(const QString& questionNumber, const QString& path, int mode) {
    QByteArray bytes;
    bool found = false;
    if (RemoteLoggedIn) {
        db::RemoteDb db(KvoBiaoZhun::RemoteConnectionString, db::RemoteDb::kPictureTimeoutSec);
        const db::Rows r = db.isOpen() ? db.query(QStringLiteral("SELECT 位图 FROM zv_question_picture(?, ?, ?)"),
                                                  {SessionToken(), questionNumber, mode == KvoModImage::AnswerPicture ? 2 : 1})
                                       : db::Rows::failure(db.lastError());
        if (r.ok() && r.size() == 1 && !r[0].at(0).isNull()) {
            bytes = r[0].at(0).toBytes();
            found = true;
        }
        if (!r.ok()) DropRefusedSession(db.lastSqlState());
    }
    return KvoModImage::WritePictureFile(found ? &bytes : nullptr, path);
}

void ResetRemoteUser() { KvoMain::RemoteUser = KvoMain::RemoteUserRecord(); }

}  // namespace KvoSqlKu
