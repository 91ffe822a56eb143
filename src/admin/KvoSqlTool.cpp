/*
 * Each call opens its own connection through open(), so nothing of one call's session reaches the
 * next. Typed table and field names go through catalogueTable and resolveNames, which return them
 * as the catalogue spells them and quoted. ReadField first makes the session read-only, WriteField
 * binds the value into one UPDATE inside a transaction, and RunCommand runs the trimmed text as it
 * stands. Every failure reaches the caller through fail, into error. ShownConnectionText is
 * separate: it only masks passwords in a connection text for display.
 */
#include "admin/KvoSqlTool.h"

#include "core/KvoBiaoZhun.h"
#include "core/db/RemoteDb.h"
#include "core/StoreLog.h"

#include <QRegularExpression>

namespace KvoSqlTool {

namespace {

// Writes and commands wait up to 15 seconds for a connection; reads wait up to 20
// (kReadTimeoutSec).
constexpr int kTimeoutSec = 15;
constexpr int kReadTimeoutSec = 20;

// A failure's reason goes to the caller; the log keeps a server's SQLSTATE, never its words.
constexpr StoreLog::Reporter fail("KvoSqlTool");

// Doubles any embedded quote so the name stays one identifier: ab"c becomes "ab""c".
QString quoted(const QString& name) {
    return QLatin1Char('"') + QString(name).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The table's name as the database's catalogue writes it (letter case ignored), or empty.
QString catalogueTable(db::Db& db, const QString& typed) {
    const QString name = typed.trimmed();
    if (name.isEmpty()) return {};
    // SQLite matches tables and views ignoring case. PostgreSQL matches relations in the public
    // schema (tables, views, materialized views, partitioned and foreign tables) by lower().
    // Typing users can therefore return Users.
    const QString sql =
        db.dialect() == db::Db::Dialect::SQLite
            ? QStringLiteral(
                  "SELECT name FROM sqlite_master WHERE type IN ('table', 'view') AND name = ? COLLATE NOCASE")
            : QStringLiteral(
                  "SELECT c.relname FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n"
                  " ON n.oid = c.relnamespace WHERE n.nspname = 'public'"
                  " AND c.relkind IN ('r', 'v', 'm', 'p', 'f') AND lower(c.relname) = lower(?)");
    const db::Rows r = db.query(sql, {name});
    return r.ok() && !r.empty() ? r.scalar().toString() : QString();
}

// The quoted table and column, looked up in the database; false with the reason.
bool resolveNames(db::Db& db, const QString& table, const QString& field, QString& qTable, QString& qField,
                  QString* error) {
    const QString t = catalogueTable(db, table);
    if (t.isEmpty()) {
        // An empty lastError means the lookup ran and matched nothing, so the message names the
        // table; otherwise it passes on the query's own error.
        fail.on(db, error,
                db.lastError().isEmpty() ? QStringLiteral("没有这个表：") + table.trimmed() : db.lastError());
        return false;
    }
    qTable = quoted(t);
    // The table's columns, as the database names them.
    const db::Rows cols = db.query(QStringLiteral("SELECT * FROM ") + qTable + QStringLiteral(" WHERE 1 = 0"));
    if (!cols.ok()) {
        fail.on(db, error, cols.error());
        return false;
    }
    // The index is -1 when the result carries no column list, which counts as an unknown field.
    const int i = cols.columns() ? cols.columns()->indexOf(field.trimmed()) : -1;
    if (i < 0) {
        fail(error, QStringLiteral("表") + t + QStringLiteral("中没有这个字段：") + field.trimmed());
        return false;
    }
    // Quotes the column as the database reports it, not as typed.
    qField = quoted(cols.columns()->names().at(i));
    return true;
}

// The connection is returned even when it failed to open; every caller checks isOpen() before
// using it.
std::unique_ptr<db::Db> open(const QString& conn, int timeoutSec, QString* error) {
    auto db = KvoBiaoZhun::OpenConnection(conn, timeoutSec);
    // What the user types may change the session (a setting, under any spelling of its name): the
    // remote connection is closed afterwards, never handed to another operation.
    if (auto* remote = dynamic_cast<db::RemoteDb*>(db.get())) remote->discardOnClose();
    if (!db->isOpen())
        fail.on(*db, error, db->lastError().isEmpty() ? QStringLiteral("无法连接数据库") : db->lastError());
    return db;
}

}  // namespace

ReadResult ReadField(const QString& conn, const QString& table, const QString& field, const QString& condition,
                     QString& value, QString* error) {
    // Cleared first, so every result other than Found leaves value empty.
    value.clear();
    auto db = open(conn, kReadTimeoutSec, error);
    if (!db->isOpen()) return ReadResult::Failed;
    // Whatever the condition holds, the read changes nothing.
    const QString readOnly = db->dialect() == db::Db::Dialect::SQLite
                                 ? QStringLiteral("PRAGMA query_only = 1")
                                 : QStringLiteral("SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
    if (db->exec(readOnly) < 0) {
        fail.on(*db, error, db->lastError());
        return ReadResult::Failed;
    }
    QString qTable, qField;
    if (!resolveNames(*db, table, field, qTable, qField, error)) return ReadResult::Failed;
    // The condition is pasted after the table, so it carries its own WHERE or is empty. LIMIT 1
    // keeps only the first matching row.
    const db::Rows r = db->query(QStringLiteral("SELECT ") + qField + QStringLiteral(" AS ZiDuan FROM ") + qTable +
                                 QLatin1Char(' ') + condition + QStringLiteral(" LIMIT 1"));
    if (!r.ok()) {
        fail.on(*db, error, r.error());
        return ReadResult::Failed;
    }
    if (r.empty()) return ReadResult::NoRow;
    // A row whose field is Null fails rather than returning empty text, so it is not confused with
    // an empty string.
    if (r.scalar().isNull()) {
        fail(error, QStringLiteral("字段的值为 Null"));
        return ReadResult::Failed;
    }
    value = r.scalar().toString();
    return ReadResult::Found;
}

qint64 WriteField(const QString& conn, const QString& table, const QString& field, const QString& condition,
                  const QString& value, QString* error) {
    auto db = open(conn, kTimeoutSec, error);
    if (!db->isOpen()) return -1;
    QString qTable, qField;
    if (!resolveNames(*db, table, field, qTable, qField, error)) return -1;
    db::Transaction tx(*db);
    if (!tx.active()) {
        fail.on(*db, error, db->lastError());
        return -1;
    }
    // Only the value is bound; the names are quoted from the catalogue and the condition is raw
    // SQL.
    const qint64 n = db->exec(
        QStringLiteral("UPDATE ") + qTable + QStringLiteral(" SET ") + qField + QStringLiteral(" = ? ") + condition,
        {value});
    // A failed UPDATE or commit returns -1 before any commit happens.
    if (n < 0) {
        fail.on(*db, error, db->lastError());
        return -1;
    }
    if (!tx.commit()) {
        fail.on(*db, error, db->lastError());
        return -1;
    }
    // Zero rows matched is still a success and returns 0.
    return n;
}

qint64 RunCommand(const QString& conn, const QString& sql, QString* error) {
    const QString text = sql.trimmed();
    if (text.isEmpty()) {
        fail(error, QStringLiteral("没有要执行的命令"));
        return -1;
    }
    auto db = open(conn, kTimeoutSec, error);
    if (!db->isOpen()) return -1;
    // No transaction or read-only setting: the statement runs with whatever the login may do.
    const qint64 n = db->exec(text);
    if (n < 0) fail.on(*db, error, db->lastError());
    return n;
}

QString ShownConnectionText(const QString& conn, int maxChars) {
    // libpq keyword/value texts: password=value or password='quoted value'; URIs: user:password@.
    static const QRegularExpression keyword(QStringLiteral(R"((\bpassword\s*=\s*)('(?:[^'\\]|\\.)*'?|\S*))"),
                                            QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression uri(QStringLiteral(R"((://[^:/@\s]*:)[^@\s]*@)"));
    QString shown = conn;
    shown.replace(keyword, QStringLiteral("\\1******"));
    shown.replace(uri, QStringLiteral("\\1******@"));
    return shown.left(maxChars);
}

}  // namespace KvoSqlTool
