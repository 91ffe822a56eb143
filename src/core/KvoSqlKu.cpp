#include "core/KvoSqlKu.h"

#include "core/Clock.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKaoShi.h"

namespace KvoSqlKu {

bool RemoteLoggedIn = false;
QDateTime ServerTime;
QString RemoteErrorText;

void ResetRemoteState() {
    RemoteLoggedIn = false;
    KvoSqlKaoShi::ExamSignedIn = false;
    ServerTime = Clock::now();
    RemoteErrorText = QStringLiteral("无法打开远程数据库！可能网络出现问题或远程服务器忙碌无应答？") +
                      QStringLiteral("\r\n\r\n") +
                      QStringLiteral("请检查网络线路。如线路连接良好，可稍后再试；如总不能连接，请联系管理员。");
}

void ResetRemoteUser() { KvoMain::RemoteUser = KvoMain::RemoteUserRecord(); }

}  // namespace KvoSqlKu
