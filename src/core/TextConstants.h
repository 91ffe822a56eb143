// Texts the whole program shares: the line breaks of its messages and the one blank that
// stands for "no value" in the shared records.
#pragma once

#include <QString>

namespace TextConstants {

// A line break in a message, and the empty line between two paragraphs.
inline const QString LineBreak = QStringLiteral("\r\n");
inline const QString TwoLineBreaks = QStringLiteral("\r\n\r\n");
// The single blank a record holds for a name that has no text.
inline const QString Blank = QStringLiteral(" ");
// The one message shown when the remote database cannot be reached (KvoSqlKu::RemoteErrorText).
inline const QString RemoteErrorText = QStringLiteral("无法打开远程数据库！可能网络出现问题或远程服务器忙碌无应答？") +
                                       TwoLineBreaks +
                                       QStringLiteral("请检查网络线路。如线路连接良好，可稍后再试；如总不能连接，请联系管理员。");

}  // namespace TextConstants
