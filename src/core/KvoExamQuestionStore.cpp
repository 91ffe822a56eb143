#include "core/KvoExamQuestionStore.h"

#include "core/KvoBiaoZhun.h"
#include "core/KvoQuestionStore.h"
#include "core/db/LocalDb.h"
#include "core/db/Clause.h"
#include "core/StoreLog.h"

namespace KvoExamQuestionStore {

namespace {

constexpr StoreLog::Reporter fail("KvoExamQuestionStore");

const QString kRowGone = QStringLiteral("考题库中已没有这道试题，或它不属于当前用户。");
const QString kCannotOpen = QStringLiteral("无法打开本地数据库：");

QString dateTimeText(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

QDateTime dateTimeOf(const db::Value& v) {
    QDateTime t = QDateTime::fromString(v.toString(), QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    if (!t.isValid()) t = QDateTime::fromString(v.toString(), Qt::ISODate);
    return t;
}

// True when the update of one of the user's rows found its row; false with the reason otherwise.
bool rowUpdated(const db::Db& db, qint64 changed, QString* error) {
    if (changed > 0) return true;
    fail(error, changed < 0 ? db.lastError() : kRowGone);
    return false;
}

db::LocalDb open(QString* error) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) fail(error, kCannotOpen + db.lastError());
    return db;
}

}  // namespace

bool LoadMockTest(const QString& userId, QVector<ExamSheetRow>& rows, QString* error) {
    rows.clear();
    db::LocalDb db = open(error);
    return db.isOpen() && LoadMockTest(db, userId, rows, error);
}

bool LoadMockTest(db::Db& db, const QString& userId, QVector<ExamSheetRow>& rows, QString* error) {
    rows.clear();
    // Three columns of 考题库 share their names with 总题库: they are read under other names.
    QStringList questionColumns = KvoQuestionStore::Columns().split(QStringLiteral(", "));
    for (QString& c : questionColumns) c = QStringLiteral("q.") + c;
    const db::Rows r = db.query(
        QStringLiteral(
            "SELECT k.主键, k.考类, k.考试人, k.顺序号, k.发表号 AS 考题发表号, k.性质 AS 考题性质, k.正确答案,"
            " k.考试回答, k.考试得分, k.考试时间, k.标记人, k.附加, k.答题秒数 AS 考题答题秒数,"
            " k.得分数 AS 考题得分数, ") +
            questionColumns.join(QStringLiteral(", ")) +
            QStringLiteral(" FROM 考题库 k LEFT JOIN 总题库 q ON k.发表号 = q.发表号"
                           " WHERE k.考试人 = ? ORDER BY abs(q.性质), k.主键 LIMIT ?"),
        {userId, kSheetRows});
    if (!r.ok()) {
        fail(error, r.error());
        return false;
    }
    rows.reserve(static_cast<int>(r.size()));
    for (const db::Row& row : r) {
        ExamSheetRow s;
        ExamQuestion& e = s.exam;
        e.主键 = row["主键"].toLongLong();
        e.考类 = row["考类"].toString();
        e.考试人 = row["考试人"].toString();
        e.顺序号 = row["顺序号"].toInt();
        e.发表号 = row["考题发表号"].toString();
        e.性质 = row["考题性质"].toString();
        e.正确答案 = row["正确答案"].toString();
        e.考试回答 = row["考试回答"].toString();
        e.考试得分 = static_cast<float>(row["考试得分"].toDouble());
        e.考试时间 = dateTimeOf(row["考试时间"]);
        e.标记人 = row["标记人"].toString();
        e.附加 = row["附加"].toString();
        e.答题秒数 = row["考题答题秒数"].toInt();
        e.得分数 = static_cast<float>(row["考题得分数"].toDouble());
        s.question = KvoQuestionStore::FromRow(row);
        rows.push_back(std::move(s));
    }
    return true;
}

bool SaveAnswer(const ExamAnswer& a, QString* error) {
    db::LocalDb db = open(error);
    return db.isOpen() && SaveAnswer(db, a, error);
}

bool SaveAnswer(db::Db& db, const ExamAnswer& a, QString* error) {
    db::Transaction tx(db);
    if (!tx.active()) {
        fail(error, db.lastError());
        return false;
    }
    const qint64 changed =
        db.exec(QStringLiteral("UPDATE 考题库 SET 考试回答 = ?, 标记人 = '', 考试得分 = ?, 考试时间 = ?"
                               " WHERE 主键 = ? AND 考试人 = ?"),
                {a.考试回答, static_cast<double>(a.考试得分), dateTimeText(a.考试时间), a.主键, a.考试人});
    if (!rowUpdated(db, changed, error)) return false;
    if (KvoQuestionStore::AddAnswerCount(db, a.发表号, a.right) < 0) {
        fail(error, db.lastError());
        return false;
    }
    if (!tx.commit()) {
        fail(error, db.lastError());
        return false;
    }
    return true;
}

bool SetMark(qint64 key, const QString& userId, QString* error) {
    db::LocalDb db = open(error);
    return db.isOpen() && SetMark(db, key, userId, error);
}

bool SetMark(db::Db& db, qint64 key, const QString& userId, QString* error) {
    const qint64 changed =
        db.exec(QStringLiteral("UPDATE 考题库 SET 标记人 = ? WHERE 主键 = ? AND 考试人 = ?"), {userId, key, userId});
    return rowUpdated(db, changed, error);
}

qint64 DeleteTestOf(db::Db& db, const QString& userId) {
    return db.exec(QStringLiteral("DELETE FROM 考题库 WHERE 考试人 = ?"), {userId});
}

qint64 CopyDrawn(db::Db& db, const QString& userId, const QString& drawnAt, const db::Clause& where, int count) {
    db::Params params{userId, drawnAt};
    params.insert(params.end(), where.params.begin(), where.params.end());
    params.push_back(count);
    return db.exec(
        QStringLiteral("INSERT INTO 考题库 (发表号, 考类, 考试人, 性质, 正确答案, 考试回答, 答题秒数, 得分数,"
                       " 考试得分, 考试时间, 标记人, 附加) SELECT 发表号, '无', ?, 性质, 答案, '', 答题秒数,"
                       " 得分数, 0, ?, '', '' FROM 总题库") +
            db::WhereText(where) + QStringLiteral(" ORDER BY 随机数, 发表号 LIMIT ?"),
        params);
}

qint64 SetPoints(db::Db& db, const db::Clause& where, double points) {
    db::Params params{points};
    params.insert(params.end(), where.params.begin(), where.params.end());
    return db.exec(QStringLiteral("UPDATE 考题库 SET 得分数 = ?") + db::WhereText(where), params);
}

int CountTestOf(db::Db& db, const QString& userId, QString* error) {
    const db::Rows r = db.query(QStringLiteral("SELECT count(*) FROM 考题库 WHERE 考试人 = ?"), {userId});
    if (!r.ok()) {
        fail(error, r.error());
        return -1;
    }
    return r.scalar().toInt(-1);
}

}  // namespace KvoExamQuestionStore
