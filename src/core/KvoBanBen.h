// The program's parameter row (版本表) in memory, the writers of its single columns, its copy
// to and from the server, and the text cipher of the stored connection settings.
#pragma once

#include "core/db/LocalDb.h"
#include "core/db/RemoteDb.h"

#include <QDate>
#include <QString>

namespace KvoBanBen {

struct VersionRecordType {
    QString 软件ID = QStringLiteral("PvnRiRe100");
    QString 软件名称, 软件显示, 英文名称, 英文显示, 版权人;
    int 下载次数 = 0;
    float 新版号 = 1.0f;
    QDate 新版日期 = QDate(2010, 1, 1);
    QString 新版说明;
    float 原版号 = 1.0f;
    QDate 原版日期 = QDate(2010, 1, 1);
    QString 原版说明;
    QString SQL数据库, Sql串地址;
    QString 链接域名, 链接页面, 升级地址;
    QString 备注;
    QString 格式串;
};

extern VersionRecordType VersionRecord;

// Reads the local row into VersionRecord. False on a missing row or an unreadable file.
bool LoadVersionTable();
bool StoreFormatString(const QString& format);
bool SaveServerAddress(const QString& address);
bool SaveDisplayTitle(const QString& title);
// Copies the thirteen shared columns from the server's row into the local row and memory.
// The two copies to and from the server are the module's remote file (KvoBanBenRemote.cpp),
// above the remote session; the rest works on the local file alone.
bool DownloadVersionTable();
// Its three steps, for a caller that writes the row inside a transaction of its own: the
// server's thirteen shared columns (false when the row is missing or a value is Null), the
// local row written from them (false unless exactly one row changed), and memory.
struct SharedVersionColumns {
    db::Params values;
    QDate date;
};
bool ReadRemoteVersionRow(db::RemoteDb& remote, SharedVersionColumns& out);
bool WriteVersionRow(db::LocalDb& local, const SharedVersionColumns& v);
void TakeVersionRow(const SharedVersionColumns& v);
// Copies 新版说明, SQL数据库, Sql串地址 and 备注 from the local row to the server's row, through
// the session: the server allows it only to its top administrator. False without a session.
bool UploadVersionTable();
// What the upload sends: 新版说明, SQL数据库, Sql串地址 and 备注 of the local row, in this order;
// false when the row is missing, a value is Null or the read fails.
bool ReadUploadColumns(db::LocalDb& local, db::Params& out);

// Cipher constants: the same in every build that reads the same database.
inline const QString ApostropheMarker = QStringLiteral("«Apos»");
inline const QString QuoteMarker = QStringLiteral("«Quot»");
constexpr int CipherSeed = 7305;
constexpr int CipherKeyBase = 1;
constexpr int CipherKeyWidth = 30;

// XOR with a key stream that depends on the seed alone; applying it twice gives the text back.
// The markers in the text are first turned back into an apostrophe and a double quote.
QString ApplyTextCipher(const QString& text, int seed);
// The stored form of a plain text: enciphered, with apostrophes and double quotes as markers.
QString EncipherForStorage(const QString& plain, int seed = CipherSeed);

}  // namespace KvoBanBen
