// KvoBanBen, the remote file: the version row copied from the server and back, through the
// remote connection text and the session.
#include "core/KvoBanBen.h"

#include "core/KvoBiaoZhunRemote.h"
#include "core/KvoSqlKu.h"

namespace KvoBanBen {

bool DownloadVersionTable() {
    db::RemoteDb remote(KvoBiaoZhun::ChosenServer());
    db::LocalDb local = KvoBiaoZhun::OpenLocal();
    if (!remote.isOpen() || !local.isOpen()) return false;
    SharedVersionColumns v;
    if (!ReadRemoteVersionRow(remote, v) || !WriteVersionRow(local, v)) return false;
    TakeVersionRow(v);
    return true;
}

bool UploadVersionTable() {
    if (!KvoSqlKu::RemoteLoggedIn) return false;
    db::LocalDb local = KvoBiaoZhun::OpenLocal();
    if (!local.isOpen()) return false;
    db::Params columns;
    if (!ReadUploadColumns(local, columns)) return false;
    db::Params params{KvoSqlKu::SessionToken()};
    params.insert(params.end(), columns.begin(), columns.end());
    // The server lets only its top administrator write the row, and records the change.
    db::RemoteDb remote(KvoSqlKu::SessionServer());
    if (!remote.isOpen()) return false;
    const db::Rows r = remote.query(QStringLiteral("SELECT zv_upload_version(?, ?, ?, ?, ?)"), params);
    if (!r.ok()) KvoSqlKu::DropRefusedSession(remote.lastSqlState());
    return r.ok() && r.scalar().toInt() == 1;
}

}  // namespace KvoBanBen
