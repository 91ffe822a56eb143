/*
 * Reads and writes a user's rows of 考题库 on the connection the caller passes. kColumns pairs each
 * ExamQuestion member with its 考题库 column and the alias it is read under, so LoadMockTest's select
 * list and SheetRowFromRow's conversion come from one table; the question half of a sheet row
 * comes from KvoQuestionStore. SaveAnswer and SetMark share rowUpdated, which tells a failed
 * statement from an update that matched no row. The draw functions hand back exec's changed-row
 * count as it comes.
 */
#include "core/KvoExamQuestionStore.h"

#include "core/KvoQuestionStore.h"
#include "core/db/LocalDb.h"
#include "core/db/Clause.h"
#include "core/StoreLog.h"

#include <variant>

namespace KvoExamQuestionStore {

namespace {

constexpr StoreLog::Reporter fail("KvoExamQuestionStore");

// Reported when an update matched zero rows: either the 主键 no longer exists or its 考试人 is not the
// given user.
const QString kRowGone = QStringLiteral("考题库中已没有这道试题，或它不属于当前用户。");

// The text form 考试时间 is stored in: 24-hour clock, to the second, no time zone.
QString dateTimeText(const QDateTime& t) { return t.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")); }

using Field = std::variant<qint64 ExamQuestion::*, QString ExamQuestion::*, int ExamQuestion::*, float ExamQuestion::*,
                           QDateTime ExamQuestion::*>;

// name and asRead differ only where 总题库 has a column of the same name; field's member-pointer type
// picks the conversion SheetRowFromRow applies.
struct Column {
    const char* name;    // in 考题库
    const char* asRead;  // in a sheet's row: the four that 总题库 has too are read under other names
    Field field;
};

// The columns of an ExamQuestion; the sheet's select list and SheetRowFromRow come from it.
constexpr Column kColumns[] = {
    {"主键", "主键", &ExamQuestion::主键},
    {"考类", "考类", &ExamQuestion::考类},
    {"考试人", "考试人", &ExamQuestion::考试人},
    {"顺序号", "顺序号", &ExamQuestion::顺序号},
    {"发表号", "考题发表号", &ExamQuestion::发表号},
    {"性质", "考题性质", &ExamQuestion::性质},
    {"正确答案", "正确答案", &ExamQuestion::正确答案},
    {"考试回答", "考试回答", &ExamQuestion::考试回答},
    {"考试得分", "考试得分", &ExamQuestion::考试得分},
    {"考试时间", "考试时间", &ExamQuestion::考试时间},
    {"标记人", "标记人", &ExamQuestion::标记人},
    {"附加", "附加", &ExamQuestion::附加},
    {"答题秒数", "考题答题秒数", &ExamQuestion::答题秒数},
    {"得分数", "考题得分数", &ExamQuestion::得分数},
};

// True when the update of one of the user's rows found its row; false with the reason otherwise.
bool rowUpdated(const db::Db& db, qint64 changed, QString* error) {
    // A negative count is a failed statement, whose reason is in lastError; zero means the WHERE
    // on 主键 and 考试人 matched nothing.
    if (changed > 0) return true;
    fail(error, changed < 0 ? db.lastError() : kRowGone);
    return false;
}

}  // namespace

bool LoadMockTest(db::Db& db, const QString& userId, QVector<ExamSheetRow>& rows, QString* error) {
    // Cleared first, so a failed read leaves the caller an empty vector.
    rows.clear();
    // Built once: each kColumns entry as "k.<name> AS <asRead>", then each KvoQuestionStore column
    // as "q.<name>". The split relies on Columns() separating names with exactly ", ".
    static const QString columns = [] {
        QStringList list;
        for (const Column& c : kColumns)
            list << QStringLiteral("k.%1 AS %2").arg(QString::fromUtf8(c.name), QString::fromUtf8(c.asRead));
        for (const QString& c : KvoQuestionStore::Columns().split(QStringLiteral(", ")))
            list << QStringLiteral("q.") + c;
        return list.join(QStringLiteral(", "));
    }();
    // The LEFT JOIN keeps a drawn row whose question has left 总题库, with its question columns null;
    // LIMIT binds kSheetRows.
    const db::Rows r = db.query(QStringLiteral("SELECT ") + columns +
                                    QStringLiteral(" FROM 考题库 k LEFT JOIN 总题库 q ON k.发表号 = q.发表号"
                                                   " WHERE k.考试人 = ? ORDER BY abs(q.性质), k.主键 LIMIT ?"),
                                {userId, kSheetRows});
    if (!r.ok()) {
        fail(error, r.error());
        return false;
    }
    rows.reserve(static_cast<int>(r.size()));
    for (const db::Row& row : r) rows.push_back(SheetRowFromRow(row));
    return true;
}

ExamSheetRow SheetRowFromRow(const db::Row& row) {
    ExamSheetRow s;
    for (const Column& c : kColumns) {
        const db::Value& v = row[QString::fromUtf8(c.asRead)];
        // The lambda's if constexpr picks the conversion by member type; an unparsable date
        // becomes a default QDateTime, and a float is narrowed from double.
        std::visit(
            [&](auto field) {
                auto& out = s.exam.*field;
                using T = std::decay_t<decltype(out)>;
                if constexpr (std::is_same_v<T, qint64>)
                    out = v.toLongLong();
                else if constexpr (std::is_same_v<T, QString>)
                    out = v.toString();
                else if constexpr (std::is_same_v<T, int>)
                    out = v.toInt();
                else if constexpr (std::is_same_v<T, float>)
                    out = static_cast<float>(v.toDouble());
                else
                    out = db::ParseStoredDate(v).value_or(QDateTime());
            },
            c.field);
    }
    // The question part is read from the same row under 总题库's own column names.
    s.question = KvoQuestionStore::FromRow(row);
    return s;
}

bool SaveAnswer(db::Db& db, const ExamAnswer& a, QString* error) {
    db::Transaction tx(db);
    // Each early return below leaves without commit, so the row update and the counter update are
    // never kept apart.
    if (!tx.active()) {
        fail(error, db.lastError());
        return false;
    }
    // Saving an answer always clears 标记人; 考试人 in the WHERE keeps another user's key from matching.
    const qint64 changed =
        db.exec(QStringLiteral("UPDATE 考题库 SET 考试回答 = ?, 标记人 = '', 考试得分 = ?, 考试时间 = ?"
                               " WHERE 主键 = ? AND 考试人 = ?"),
                {a.考试回答, static_cast<double>(a.考试得分), dateTimeText(a.考试时间), a.主键, a.考试人});
    if (!rowUpdated(db, changed, error)) return false;
    // Only a negative result is a failure; a question with no 总题库 row still lets the answer
    // commit.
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

bool SetMark(db::Db& db, qint64 key, const QString& userId, QString* error) {
    const qint64 changed =
        db.exec(QStringLiteral("UPDATE 考题库 SET 标记人 = ? WHERE 主键 = ? AND 考试人 = ?"), {userId, key, userId});
    return rowUpdated(db, changed, error);
}

qint64 DeleteTestOf(db::Db& db, const QString& userId) {
    return db.exec(QStringLiteral("DELETE FROM 考题库 WHERE 考试人 = ?"), {userId});
}

// Bind order follows the placeholders: userId and drawnAt in the select list, source's own
// parameters inside its text, then count for LIMIT. With source.params {a, b} the list is {userId,
// drawnAt, a, b, count}.
qint64 CopyDrawnFrom(db::Db& db, const QString& userId, const QString& drawnAt, const db::Clause& source, int count) {
    db::Params params{userId, drawnAt};
    params.insert(params.end(), source.params.begin(), source.params.end());
    params.push_back(count);
    return db.exec(
        QStringLiteral("INSERT INTO 考题库 (发表号, 考类, 考试人, 性质, 正确答案, 考试回答, 答题秒数, 得分数,"
                       " 考试得分, 考试时间, 标记人, 附加) SELECT 发表号, '无', ?, 性质, 答案, '', 答题秒数,"
                       " 得分数, 0, ?, '', '' FROM ") +
            source.text + QStringLiteral(" ORDER BY 随机数, 发表号 LIMIT ?"),
        params);
}

qint64 SetPoints(db::Db& db, const db::Clause& where, double points) {
    // points binds first because the SET placeholder comes before the WHERE clause's.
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
