/*
 * Opens the local database file and builds its connection texts. It also checks table and column
 * names that come from outside before they go into statement text, and renames leading parts of a
 * column's values. A local text is the "sqlcipher:" prefix plus the file; OpenConnection treats
 * every other text as a remote server.
 */
#include "core/KvoBiaoZhun.h"

#include "core/KvoMainRecords.h"
#include "core/db/RemoteDb.h"

#include <QSet>

namespace KvoBiaoZhun {

QString LocalConnectionString;

namespace {
const QString kLocalPrefix = QStringLiteral("sqlcipher:");

const QSet<QString>& knownTables() {
    // Built once, on the first call.
    static const QSet<QString> names = {QStringLiteral("总题库"), QStringLiteral("试卷库"), QStringLiteral("考题库"),
                                        QStringLiteral("用户表"), QStringLiteral("列位置"), QStringLiteral("列阶段"),
                                        QStringLiteral("列类别"), QStringLiteral("列性质"), QStringLiteral("列难度"),
                                        QStringLiteral("格言表"), QStringLiteral("版本表"), QStringLiteral("导出库"),
                                        QStringLiteral("考类表"), QStringLiteral("考生表"), QStringLiteral("历史表")};
    return names;
}
}  // namespace

// Example: "a.db" gives "sqlcipher:a.db".
QString LocalConnectionFor(const QString& databaseFile) { return kLocalPrefix + databaseFile; }

bool IsLocalConnection(const QString& conn) { return conn.startsWith(kLocalPrefix); }

db::LocalDb OpenLocal(int timeoutMs) {
    return db::LocalDb(KvoMain::DatabaseFile, KvoMain::DatabasePassword, timeoutMs);
}

std::unique_ptr<db::Db> OpenConnection(const QString& conn, int timeoutSec) {
    // The prefix is stripped to get the file, and the timeout is turned from seconds into
    // milliseconds.
    if (IsLocalConnection(conn))
        return std::make_unique<db::LocalDb>(conn.mid(kLocalPrefix.size()), KvoMain::DatabasePassword,
                                             timeoutSec * 1000);
    return std::make_unique<db::RemoteDb>(conn, timeoutSec);
}

bool IsKnownTable(const QString& table) { return knownTables().contains(table.trimmed()); }

// Accepts 1 to 32 characters, each a letter, digit or underscore; QChar::isLetterOrNumber also
// accepts CJK characters.
bool IsKnownColumn(const QString& column) {
    // Column names are letters, digits and CJK characters; nothing that could end a name.
    if (column.isEmpty() || column.size() > 32) return false;
    for (const QChar c : column)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_'))) return false;
    return true;
}

// replace() changes every occurrence in a matching row, not only the leading one. Example: from
// "12" to "34" turns "1212" into "3434", while "512" is skipped.
qint64 RekeyLeading(db::Db& db, const QString& table, const QString& column, const QString& from, const QString& to) {
    // instr() compares exactly and treats no character as a wildcard.
    return db.exec(QStringLiteral("UPDATE %1 SET %2 = replace(%2, ?, ?)").arg(table, column) +
                       QStringLiteral(" WHERE instr(%1, ?) = 1").arg(column),
                   {from, to, from});
}

}  // namespace KvoBiaoZhun
