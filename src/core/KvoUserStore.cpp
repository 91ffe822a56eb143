/*
 * Builds each write of a user's row in 用户表 from a column list and bound values. SetColumns turns
 * the list into one UPDATE keyed by 用户号, and the single-column setters and MarkTest pass their
 * columns and values to it. WriteAccount updates first and inserts only when no row matched.
 * CloseEmptiedTests reads and then resets the rows that meet one shared condition.
 */
#include "core/KvoUserStore.h"

namespace KvoUserStore {

qint64 SetColumns(db::Db& db, const QString& userId, const QStringList& columns, const db::Params& values) {
    QStringList sets;
    for (const QString& c : columns) sets << c + QStringLiteral(" = ?");
    db::Params params = values;
    // userId goes last because the WHERE placeholder follows every SET placeholder. For example,
    // MarkTest builds "UPDATE 用户表 SET 已用分钟 = ?, 考题号 = ? WHERE 用户号 = ?" bound to 0, testId and
    // userId, so columns and values must match in count and order.
    params.push_back(userId);
    return db.exec(
        QStringLiteral("UPDATE 用户表 SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE 用户号 = ?"),
        params);
}

qint64 MarkTest(db::Db& db, const QString& userId, const QString& testId) {
    return SetColumns(db, userId, {QStringLiteral("已用分钟"), QStringLiteral("考题号")}, {0, testId});
}

qint64 SetTestId(db::Db& db, const QString& userId, const QString& testId) {
    return SetColumns(db, userId, {QStringLiteral("考题号")}, {testId});
}

qint64 SetUsedMinutes(db::Db& db, const QString& userId, int minutes) {
    return SetColumns(db, userId, {QStringLiteral("已用分钟")}, {minutes});
}

qint64 SetPaper(db::Db& db, const QString& userId, const QString& paperNumber) {
    return SetColumns(db, userId, {QStringLiteral("试卷号")}, {paperNumber});
}

qint64 SetPassword(db::Db& db, const QString& userId, const QString& stored) {
    return SetColumns(db, userId, {QStringLiteral("密码")}, {stored});
}

bool HoldsAccount(db::Db& db, const QString& userId, const QString& stored, int level, const QString& link) {
    // The id is bound twice: the second comparison forces BINARY so that a row whose id differs
    // only in letter case does not count. IS treats two NULLs as equal, so an empty marker matches
    // a NULL 密码.
    const db::Rows same =
        db.query(QStringLiteral("SELECT count(*) FROM 用户表 WHERE 用户号 = ? AND 用户号 = ? COLLATE BINARY"
                                " AND 密码 IS ? AND 信誉度 IS ? AND 位关联 IS ?"),
                 {userId, userId, stored, level, link});
    return same.ok() && same.scalar().toInt() == 1;
}

qint64 WriteAccount(db::Db& db, const QString& userId, const QString& stored, int level, const QString& link) {
    const qint64 n = SetColumns(
        db, userId,
        {QStringLiteral("用户号"), QStringLiteral("密码"), QStringLiteral("信誉度"), QStringLiteral("位关联")},
        {userId, stored, level, link});
    // Only 0, meaning no row matched, falls through to the INSERT; a positive count or -1 is
    // returned as it is.
    if (n != 0) return n;
    return db.exec(QStringLiteral("INSERT INTO 用户表 (用户号, 密码, 信誉度, 位关联) VALUES (?, ?, ?, ?)"),
                   {userId, stored, level, link});
}

qint64 ForgetPaper(db::Db& db, const QString& paperNumber) {
    return db.exec(QStringLiteral("UPDATE 用户表 SET 试卷号 = '' WHERE 试卷号 = ?"), {paperNumber});
}

bool CloseEmptiedTests(db::Db& db, QStringList& closed) {
    closed.clear();
    const QString emptied =
        QStringLiteral(" WHERE 考题号 > '' AND NOT EXISTS (SELECT 1 FROM 考题库 k WHERE k.考试人 = 用户表.用户号)");
    const db::Rows r = db.query(QStringLiteral("SELECT 用户号 FROM 用户表") + emptied);
    if (!r.ok()) return false;
    if (db.exec(QStringLiteral("UPDATE 用户表 SET 考题号 = '', 已用分钟 = 0") + emptied) < 0) return false;
    // Names are added only after the UPDATE succeeds; on any failure closed stays empty from the
    // clear above.
    for (const db::Row& row : r) closed << row[0].toString();
    return true;
}

}  // namespace KvoUserStore
