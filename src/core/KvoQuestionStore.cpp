#include "core/KvoQuestionStore.h"

#include "core/KvoBiaoZhun.h"
#include "core/JobProgress.h"
#include "core/KvoJiaMiStr.h"
#include "core/StoreLog.h"
#include "core/db/LocalDb.h"
#include "core/db/Clause.h"

#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <optional>
#include <type_traits>
#include <variant>
#include <vector>

int QuestionRecord::type() const { return KvoJiaMiStr::LeadingWholeNumber(性质); }

const QString& QuestionRecord::choice(int index) const {
    switch (index) {
    case 0: return 选A;
    case 1: return 选B;
    case 2: return 选C;
    case 3: return 选D;
    default: return 选E;
    }
}

QString& QuestionRecord::choice(int index) {
    return const_cast<QString&>(static_cast<const QuestionRecord*>(this)->choice(index));
}

namespace KvoQuestionStore {

namespace {

constexpr StoreLog::Reporter fail("KvoQuestionStore");

const QString kTable = QStringLiteral("总题库");

// A field of QuestionRecord, of one of the types its columns have.
using Field =
    std::variant<QString QuestionRecord::*, int QuestionRecord::*, double QuestionRecord::*, QDate QuestionRecord::*>;

// Where a column of 总题库 takes part.
enum Use : unsigned {
    Edited = 1,         // an update writes it, and an insert
    Inserted = 2,       // an insert writes it besides the edited ones
    InsertedBlank = 4,  // an insert writes it as an empty text (a picture's format: the bytes
                        // come later, through SavePicture)
    Uploaded = 16,      // the upload reads it
};

struct Column {
    const char* name;
    Field field;
    unsigned use;
    int studied = 0;  // the place of the column in the study view's row (from 1), 0: not read there
};

// The columns of a QuestionRecord, in the order of Columns(); every list of columns, the
// values of a write and FromRow come from this table.
constexpr Column kColumns[] = {
    {"用户号", &QuestionRecord::用户号, Edited | Uploaded, 1},
    {"表情号", &QuestionRecord::表情号, Edited | Uploaded, 2},
    {"信誉度", &QuestionRecord::信誉度, Edited | Uploaded, 3},
    {"发表日期", &QuestionRecord::发表日期, Edited | Uploaded},
    {"修改日期", &QuestionRecord::修改日期, Edited | Uploaded},
    {"位置", &QuestionRecord::位置, Edited | Uploaded, 4},
    {"阶段", &QuestionRecord::阶段, Edited | Uploaded, 5},
    {"类别", &QuestionRecord::类别, Edited | Uploaded, 6},
    {"性质", &QuestionRecord::性质, Edited | Uploaded, 7},
    {"难度", &QuestionRecord::难度, Edited | Uploaded, 8},
    {"排序", &QuestionRecord::排序, Edited | Uploaded, 9},
    {"试卷号", &QuestionRecord::试卷号, Edited, 11},
    {"近关联", &QuestionRecord::近关联, Edited | Uploaded},
    {"问题", &QuestionRecord::问题, Edited | Uploaded, 12},
    {"问TXT", &QuestionRecord::问TXT, Edited | Uploaded},
    {"选A", &QuestionRecord::选A, Edited | Uploaded, 13},
    {"选B", &QuestionRecord::选B, Edited | Uploaded, 14},
    {"选C", &QuestionRecord::选C, Edited | Uploaded, 15},
    {"选D", &QuestionRecord::选D, Edited | Uploaded, 16},
    {"选E", &QuestionRecord::选E, Edited | Uploaded, 17},
    {"答案", &QuestionRecord::答案, Edited | Uploaded, 19},
    {"解答", &QuestionRecord::解答, Edited | Uploaded, 20},
    {"答题秒数", &QuestionRecord::答题秒数, Edited | Uploaded},
    {"得分数", &QuestionRecord::得分数, Edited | Uploaded, 25},
    {"审核日期", &QuestionRecord::审核日期, Edited},
    {"虚拟金", &QuestionRecord::虚拟金, Edited, 22},
    {"发表号", &QuestionRecord::发表号, Inserted, 10},
    {"修改数", &QuestionRecord::修改数, Inserted | Uploaded},
    {"答题数", &QuestionRecord::答题数, Inserted, 24},
    {"答对数", &QuestionRecord::答对数, Inserted, 23},
    {"上传数", &QuestionRecord::上传数, Inserted},
    {"下载数", &QuestionRecord::下载数, Inserted},
    {"报错人", &QuestionRecord::报错人, Inserted},
    {"报错信息", &QuestionRecord::报错信息, Inserted},
    {"审核员", &QuestionRecord::审核员, Inserted},
    {"评金员", &QuestionRecord::评金员, Inserted},
    {"图片", &QuestionRecord::图片, InsertedBlank | Uploaded, 18},
    {"图片2", &QuestionRecord::图片2, InsertedBlank | Uploaded, 21},
    {"评价数", &QuestionRecord::评价数, 0},
    {"评价分", &QuestionRecord::评价分, 0},
};

// The names of the columns with any of the uses, in the table's order; 0: every column.
QStringList columnNames(unsigned uses) {
    QStringList names;
    for (const Column& c : kColumns)
        if (uses == 0 || (c.use & uses) != 0) names << QString::fromUtf8(c.name);
    return names;
}

db::Value dateValue(const QDate& d) {
    return d.isValid() ? db::Value(d.toString(QStringLiteral("yyyy-MM-dd"))) : db::Value();
}

QDate parseDate(const db::Value& v) {
    const auto t = db::ParseStoredDate(v);
    return t ? t->date() : QDate();
}

// The column's value in the record as it is stored: a date as ISO text (Null when not known).
db::Value valueOf(const QuestionRecord& q, const Column& c) {
    return std::visit(
        [&q](auto field) -> db::Value {
            const auto& v = q.*field;
            if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QDate>)
                return dateValue(v);
            else
                return db::Value(v);
        },
        c.field);
}

// The values of the columns with any of the uses, in the order of columnNames(uses); a column
// written blank on an insert gives an empty text.
db::Params valuesOf(const QuestionRecord& q, unsigned uses) {
    db::Params values;
    for (const Column& c : kColumns) {
        if ((c.use & uses) == 0) continue;
        values.push_back((c.use & InsertedBlank) != 0 ? db::Value(QString()) : valueOf(q, c));
    }
    return values;
}

// The columns an update writes, and those an insert writes.
constexpr unsigned kUpdated = Edited;
constexpr unsigned kInsertedAll = Edited | Inserted | InsertedBlank;

QString missingText(const QString& id) {
    return QStringLiteral("总题库中没有发表号为 [") + id + QStringLiteral("] 的试题。");
}

// True when the query read the question's row; false with the reason otherwise.
bool rowRead(const db::Rows& rows, const QString& id, QString* error) {
    if (rows.ok() && !rows.empty()) return true;
    fail(error, rows.ok() ? missingText(id) : rows.error());
    return false;
}

// True when the statement changed the question's row (发表号 is unique: one row at most);
// false with the reason otherwise.
bool rowChanged(const db::Db& db, qint64 n, const QString& id, QString* error) {
    if (n == 1) return true;
    fail(error, n < 0 ? db.lastError() : missingText(id));
    return false;
}

QString openFailure(const db::LocalDb& db) { return StoreLog::OpenFailure(db); }

// The format and bytes columns of a picture slot; nothing, with the reason, for another slot.
std::optional<std::pair<QString, QString>> pictureColumns(int slot, QString* error) {
    switch (slot) {
    case QuestionPicture: return std::make_pair(QStringLiteral("图片"), QStringLiteral("位图"));
    case AnswerPicture: return std::make_pair(QStringLiteral("图片2"), QStringLiteral("位图2"));
    default: fail(error, QStringLiteral("未知的图片位置。")); return std::nullopt;
    }
}

// Runs work in a transaction of its own, or inside the caller's when one is open.
template <class Work>
bool inTransaction(db::Db& db, QString* error, Work work) {
    if (db.inTransaction()) return work();
    db::Transaction t(db);
    if (!t.active()) {
        fail(error, db.lastError());
        return false;
    }
    if (!work()) return false;  // rolled back when t goes
    if (!t.commit()) {
        fail(error, db.lastError());
        return false;
    }
    return true;
}

// Runs op on a fresh local connection.
template <class Op>
bool withLocal(QString* error, int timeoutMs, Op op) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal(timeoutMs);
    if (!db.isOpen()) {
        fail(error, openFailure(db));
        return false;
    }
    return op(db);
}

}  // namespace

QString Columns() {
    static const QString columns = columnNames(0).join(QStringLiteral(", "));
    return columns;
}

const QString& StudyColumns() {
    // In the study view's own order, which is not the table's.
    static const QString columns = [] {
        std::vector<const Column*> studied;
        for (const Column& c : kColumns)
            if (c.studied > 0) studied.push_back(&c);
        std::sort(studied.begin(), studied.end(),
                  [](const Column* a, const Column* b) { return a->studied < b->studied; });
        QStringList names;
        for (const Column* c : studied) names << QString::fromUtf8(c->name);
        return names.join(QStringLiteral(", "));
    }();
    return columns;
}

db::Clause StudySelect(const db::Clause& where, const QString& orderBy) {
    QString sql = QStringLiteral("SELECT ") + StudyColumns() + QStringLiteral(" FROM 总题库 ") + where.text;
    if (!orderBy.trimmed().isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy;
    return {sql, where.params};
}

QuestionRecord FromRow(const db::Row& r) {
    QuestionRecord q;
    for (const Column& c : kColumns) {
        const db::Value v = r.value(QString::fromUtf8(c.name));
        std::visit(
            [&q, &v](auto field) {
                auto& out = q.*field;
                using T = std::decay_t<decltype(out)>;
                if constexpr (std::is_same_v<T, QString>)
                    out = v.toString();
                else if constexpr (std::is_same_v<T, int>)
                    out = v.toInt();
                else if constexpr (std::is_same_v<T, double>)
                    out = v.toDouble();
                else if (!v.isNull())  // a date: Null keeps the record's default
                    out = parseDate(v);
            },
            c.field);
    }
    return q;
}

bool LoadRow(db::Db& db, const QString& 发表号, db::Row& out, QString* error) {
    const db::Rows rows =
        db.query(QStringLiteral("SELECT ") + Columns() + QStringLiteral(" FROM 总题库 WHERE 发表号 = ?"), {发表号});
    if (!rowRead(rows, 发表号, error)) return false;
    out = rows.front();
    return true;
}

bool Load(db::Db& db, const QString& 发表号, QuestionRecord& out, QString* error) {
    db::Row row;
    if (!LoadRow(db, 发表号, row, error)) return false;
    out = FromRow(row);
    return true;
}

bool Exists(db::Db& db, const QString& 发表号, QString* error) {
    const db::Rows rows = db.query(QStringLiteral("SELECT 1 FROM 总题库 WHERE 发表号 = ? LIMIT 1"), {发表号});
    if (!rows.ok()) fail(error, rows.error());
    return rows.ok() && !rows.empty();
}

namespace {

qint64 insertRow(db::Db& db, const QuestionRecord& q) {
    // Made once: an import runs it for every question.
    static const QString sql = [] {
        const QStringList columns = columnNames(kInsertedAll);
        return QStringLiteral("INSERT INTO 总题库 (") + columns.join(QStringLiteral(", ")) +
               QStringLiteral(") VALUES (") +
               QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
    }();
    return db.exec(sql, valuesOf(q, kInsertedAll));
}

}  // namespace

bool Save(db::Db& db, const QuestionRecord& q, QString* error) {
    if (q.发表号.trimmed().isEmpty()) {
        fail(error, QStringLiteral("试题的发表ID号不能为空！"));
        return false;
    }
    return inTransaction(db, error, [&] {
        QString readError;
        const bool exists = Exists(db, q.发表号, &readError);
        if (!readError.isEmpty()) {
            fail(error, readError);
            return false;
        }
        qint64 n = -1;
        if (exists) {
            QStringList sets;
            for (const QString& c : columnNames(kUpdated)) sets << c + QStringLiteral(" = ?");
            db::Params params = valuesOf(q, kUpdated);
            params.push_back(q.发表号);
            n = db.exec(QStringLiteral("UPDATE 总题库 SET ") + sets.join(QStringLiteral(", ")) +
                            QStringLiteral(" WHERE 发表号 = ?"),
                        params);
        } else {
            n = insertRow(db, q);
        }
        return rowChanged(db, n, q.发表号, error);
    });
}

bool Insert(db::Db& db, const QuestionRecord& q, QString* error) {
    if (q.发表号.trimmed().isEmpty()) {
        fail(error, QStringLiteral("试题的发表ID号不能为空！"));
        return false;
    }
    // The unique key refuses a number that is taken.
    if (insertRow(db, q) != 1) {
        const QString why = db.lastError();
        fail(error, why.contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive)
                        ? QStringLiteral("发表号 [") + q.发表号 + QStringLiteral("] 已被其它试题使用。")
                        : why);
        return false;
    }
    return true;
}

bool Remove(db::Db& db, const QString& 发表号, QString* error) {
    return rowChanged(db, db.exec(QStringLiteral("DELETE FROM 总题库 WHERE 发表号 = ?"), {发表号}), 发表号, error);
}

bool SavePicture(db::Db& db, const QString& 发表号, int slot, const QString& format, const QByteArray& bytes,
                 QString* error) {
    const auto columns = pictureColumns(slot, error);
    if (!columns) return false;
    if (format.trimmed().isEmpty()) {
        fail(error, QStringLiteral("图片格式不能为空。"));
        return false;
    }
    return inTransaction(db, error, [&] {
        const qint64 n = db.exec(QStringLiteral("UPDATE 总题库 SET ") + columns->first + QStringLiteral(" = ?, ") +
                                     columns->second + QStringLiteral(" = ? WHERE 发表号 = ?"),
                                 {format.trimmed(), bytes, 发表号});
        return rowChanged(db, n, 发表号, error);
    });
}

bool ClearPicture(db::Db& db, const QString& 发表号, int slot, QString* error) {
    const auto columns = pictureColumns(slot, error);
    if (!columns) return false;
    // One statement: the format and the bytes go together.
    const qint64 n = db.exec(QStringLiteral("UPDATE 总题库 SET ") + columns->first + QStringLiteral(" = '', ") +
                                 columns->second + QStringLiteral(" = NULL WHERE 发表号 = ?"),
                             {发表号});
    return rowChanged(db, n, 发表号, error);
}

bool LoadStoredPicture(db::Db& db, const QString& 发表号, int slot, std::optional<QByteArray>& out, QString* error) {
    const auto columns = pictureColumns(slot, error);
    if (!columns) return false;
    const db::Rows rows = db.query(
        QStringLiteral("SELECT ") + columns->second + QStringLiteral(" FROM 总题库 WHERE 发表号 = ?"), {发表号});
    if (!rowRead(rows, 发表号, error)) return false;
    const db::Value& v = rows.front().at(0);
    out = v.isNull() ? std::nullopt : std::optional<QByteArray>(v.toBytes());
    return true;
}

bool LoadPictureBytes(db::Db& db, const QString& 发表号, int slot, QByteArray& out, QString* error) {
    std::optional<QByteArray> stored;
    if (!LoadStoredPicture(db, 发表号, slot, stored, error)) return false;
    out = stored.value_or(QByteArray());
    return true;
}

bool WritePictureBytes(db::Db& db, const QString& 发表号, int slot, const QByteArray& bytes, QString* error) {
    const auto columns = pictureColumns(slot, error);
    if (!columns) return false;
    const qint64 n =
        db.exec(QStringLiteral("UPDATE 总题库 SET ") + columns->second + QStringLiteral(" = ? WHERE 发表号 = ?"),
                {bytes, 发表号});
    return rowChanged(db, n, 发表号, error);
}

bool ClearPictureBytes(db::Db& db, const QString& 发表号, bool question, bool answer, QString* error) {
    QStringList sets;
    if (question) sets << QStringLiteral("位图 = NULL");
    if (answer) sets << QStringLiteral("位图2 = NULL");
    if (sets.isEmpty()) {
        fail(error, QStringLiteral("未知的图片位置。"));
        return false;
    }
    const qint64 n = db.exec(
        QStringLiteral("UPDATE 总题库 SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE 发表号 = ?"),
        {发表号});
    return rowChanged(db, n, 发表号, error);
}

// ---- What the shared operations ask of the bank ----

int RefillRandomNumbers(const db::Clause& where, QString* error) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) {
        fail(error, openFailure(db));
        return -1;
    }
    db::Transaction tx(db);
    if (!tx.active()) {
        fail(error, db.lastError());
        return -1;
    }
    // SQLite's random() is seeded afresh by the engine: every refill gives a new order.
    // Multiples of 2^-24 are exact in single precision and stay below 1.
    const qint64 n = db.exec(
        QStringLiteral("UPDATE 总题库 SET 随机数 = (random() & 16777215) / 16777216.0 ") + where.text, where.params);
    if (n < 0 || !tx.commit()) {
        fail(error, db.lastError());
        return -1;
    }
    return static_cast<int>(n);
}

int CountOwnedBy(db::Db& db, const QString& userId, QString* error) {
    const db::Rows r = db.query(QStringLiteral("SELECT count(*) FROM 总题库 WHERE 用户号 = ?"), {userId});
    if (!r.ok()) fail(error, r.error());
    return r.ok() ? r.scalar().toInt(-1) : -1;
}

int RenumberInPaper(const QString& paperNumber, QString* error) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) {
        fail(error, openFailure(db));
        return -1;
    }
    auto failed = [&](const QString& why) {
        fail(error, why);
        return -1;
    };
    db::Transaction tx(db);
    if (!tx.active()) return failed(db.lastError());
    QStringList numbers;
    if (!NumbersInPaper(db, paperNumber, numbers, error)) return -1;
    qint64 k = 0;
    for (const QString& number : std::as_const(numbers)) {
        ++k;
        if (db.exec(QStringLiteral("UPDATE 总题库 SET 排序 = ? WHERE 发表号 = ?"), {10 * k, number}) != 1)
            return failed(db.lastError());
    }
    return tx.commit() ? static_cast<int>(k) : failed(db.lastError());
}

qint64 AssignOwner(db::Db& db, const QString& from, const QString& to) {
    return db.exec(QStringLiteral("UPDATE 总题库 SET 用户号 = ? WHERE 用户号 = ?"), {to, from});
}

qint64 CountHandedOver(db::Db& db, const QString& from) {
    // The conditions of AssignOwner, RekeyPaperNumbers and RekeyNumbers.
    const db::Rows r = db.query(
        QStringLiteral("SELECT count(*) FROM 总题库 WHERE 用户号 = ? OR instr(试卷号, ?) = 1 OR instr(发表号, ?) = 1"),
        {from, from, from});
    return r.ok() ? r.scalar().toLongLong(-1) : -1;
}

qint64 RekeyPaperNumbers(db::Db& db, const QString& from, const QString& to) {
    return KvoBiaoZhun::RekeyLeading(db, QStringLiteral("总题库"), QStringLiteral("试卷号"), from, to);
}

// The takers (考试人) of the drawn test questions stay: a drawn test belongs to the user who
// drew it, whose 用户表 row keeps its test state.
qint64 RekeyNumbers(db::Db& db, const QString& from, const QString& to) {
    const qint64 n = KvoBiaoZhun::RekeyLeading(db, QStringLiteral("总题库"), QStringLiteral("发表号"), from, to);
    if (n < 0) return -1;
    if (KvoBiaoZhun::RekeyLeading(db, QStringLiteral("考题库"), QStringLiteral("发表号"), from, to) < 0) return -1;
    return n;
}

namespace {

// Runs head + "rowid IN (...)" over the paper's questions, a chunk of rows at a time: the
// rows are chosen once, inside the caller's transaction, and each chunk is one statement of
// the same prepared text but for the last.
qint64 changeInPaper(db::Db& db, const QString& paperNumber, const QString& head, const db::Params& headParams,
                     JobProgress* progress) {
    constexpr int kChunkRows = 500;
    std::vector<qint64> rowids;
    if (!db.queryColumn(QStringLiteral("SELECT rowid FROM 总题库 WHERE 试卷号 = ?"), {paperNumber},
                        [&rowids](QByteArrayView, db::Value&& v) { rowids.push_back(v.toLongLong()); }))
        return -1;
    const qint64 total = static_cast<qint64>(rowids.size());
    JobProgress::set(progress, 0, total);
    qint64 changed = 0;
    for (qint64 from = 0; from < total; from += kChunkRows) {
        // A stop asked between two chunks fails the change: the caller's transaction undoes it.
        if (JobProgress::stopped(progress)) return -1;
        const qint64 n = qMin<qint64>(kChunkRows, total - from);
        db::Params params = headParams;
        params.reserve(params.size() + static_cast<std::size_t>(n));
        for (qint64 i = from; i < from + n; ++i) params.push_back(rowids[static_cast<std::size_t>(i)]);
        QString marks = QStringLiteral("?,").repeated(static_cast<int>(n));
        marks.chop(1);
        const qint64 k = db.exec(head + QStringLiteral(" rowid IN (") + marks + QLatin1Char(')'), params);
        if (k < 0) return -1;
        changed += k;
        if (progress) progress->setDone(from + n);
    }
    return changed;
}

}  // namespace

qint64 RemoveInPaper(db::Db& db, const QString& paperNumber, JobProgress* progress) {
    return changeInPaper(db, paperNumber, QStringLiteral("DELETE FROM 总题库 WHERE"), {}, progress);
}

qint64 SetCodeInPaper(db::Db& db, const QString& paperNumber, const QString& column, const QString& value,
                      JobProgress* progress) {
    static const QStringList codeColumns = {QStringLiteral("位置"), QStringLiteral("阶段"), QStringLiteral("类别"),
                                            QStringLiteral("性质"), QStringLiteral("难度")};
    if (!codeColumns.contains(column)) return -1;
    return changeInPaper(db, paperNumber, QStringLiteral("UPDATE 总题库 SET %1 = ? WHERE").arg(column), {value},
                         progress);
}

// ---- The exchange's reads and writes of the bank ----

bool NumbersInPaper(db::Db& db, const QString& paperNumber, QStringList& out, QString* error) {
    out.clear();
    const db::Rows r =
        db.query(QStringLiteral("SELECT 发表号 FROM 总题库 WHERE 试卷号 = ? ORDER BY 排序, 发表号"), {paperNumber});
    if (!r.ok()) {
        fail(error, r.error());
        return false;
    }
    for (const db::Row& row : r) out << row[0].toString();
    return true;
}

int CountInPaper(db::Db& db, const QString& paperNumber, QString* error) {
    const db::Rows r = db.query(QStringLiteral("SELECT count(*) FROM 总题库 WHERE 试卷号 = ?"), {paperNumber});
    if (!r.ok()) {
        fail(error, r.error());
        return -1;
    }
    return r.scalar().toInt();
}

db::Rows LoadForUpload(db::Db& db, const QString& 发表号) {
    static const QString sql = QStringLiteral("SELECT ") + columnNames(Uploaded).join(QStringLiteral(", ")) +
                               QStringLiteral(", 位图, 位图2 FROM 总题库 WHERE 发表号 = ?");
    return db.query(sql, {发表号});
}

bool Renumber(db::Db& db, const QString& from, const QString& to, QString* error) {
    db::Transaction tx(db);
    if (!tx.active()) {
        fail(error, db.lastError());
        return false;
    }
    if (db.exec(QStringLiteral("UPDATE 总题库 SET 发表号 = ? WHERE 发表号 = ?"), {to, from}) != 1 ||
        db.exec(QStringLiteral("UPDATE 考题库 SET 发表号 = ? WHERE 发表号 = ?"), {to, from}) < 0 || !tx.commit()) {
        fail(error, db.lastError().isEmpty() ? QStringLiteral("本地没有这道试题。") : db.lastError());
        return false;
    }
    return true;
}

const QStringList& DownloadColumns() {
    static const QStringList columns = [] {
        QStringList c = Columns().split(QStringLiteral(", "));
        for (const char* local : {"发表号", "答题数", "答对数"}) c.removeAll(QString::fromUtf8(local));
        return c;
    }();
    return columns;
}

bool SaveDownloaded(db::Db& db, const QString& 发表号, const db::Params& values, bool& added, QString* error) {
    static const QString update = [] {
        QStringList sets;
        for (const QString& c : DownloadColumns()) sets << c + QStringLiteral(" = ?");
        return QStringLiteral(
                   "UPDATE 总题库 SET %1, 位图 = ?, 位图2 = ?, 答题数 = 0, 答对数 = 0, 随机数 = 0"
                   " WHERE 发表号 = ?")
            .arg(sets.join(QLatin1Char(',')));
    }();
    static const QString insert = [] {
        const QStringList marks(DownloadColumns().size(), QStringLiteral("?"));
        return QStringLiteral(
                   "INSERT INTO 总题库 (%1, 位图, 位图2, 发表号, 答题数, 答对数, 随机数)"
                   " VALUES (%2, ?, ?, ?, 0, 0, 0)")
            .arg(DownloadColumns().join(QLatin1Char(',')), marks.join(QLatin1Char(',')));
    }();
    db::Params p = values;
    p.push_back(发表号);
    const qint64 n = db.exec(update, p);
    if (n < 0) {
        fail(error, db.lastError());
        return false;
    }
    added = n == 0;
    if (added && db.exec(insert, p) != 1) {
        fail(error, db.lastError());
        return false;
    }
    return true;
}

// ---- Queries and counts the other modules ask for ----

db::Clause WithNumber(const QString& 发表号) {
    return {QStringLiteral("SELECT 发表号 FROM 总题库 WHERE 发表号 = ?"), {发表号}};
}

db::Clause InPaper(const QString& paperNumber) {
    return {QStringLiteral("SELECT 发表号 FROM 总题库 WHERE 试卷号 = ?"), {paperNumber}};
}

int Count(db::Db& db, const db::Clause& condition, QString* error) {
    const db::Rows r =
        db.query(QStringLiteral("SELECT count(*) FROM 总题库") + db::WhereText(condition), condition.params);
    if (!r.ok()) fail.on(db, error, r.error());
    return r.ok() && r.size() == 1 ? r.scalar().toInt(-1) : -1;
}

int AnyIn(db::Db& db, const db::Clause& condition, QString* error) {
    const db::Rows any =
        db.query(QStringLiteral("SELECT 1 FROM 总题库") + db::WhereText(condition) + QStringLiteral(" LIMIT 1"),
                 condition.params);
    if (!any.ok()) {
        fail(error, any.error());
        return -1;
    }
    return any.empty() ? 0 : 1;
}

qint64 AddAnswerCount(db::Db& db, const QString& 发表号, bool right) {
    return db.exec(QStringLiteral("UPDATE 总题库 SET 答题数 = coalesce(答题数, 0) + 1,"
                                  " 答对数 = coalesce(答对数, 0) + ? WHERE 发表号 = ?"),
                   {right ? 1 : 0, 发表号});
}

}  // namespace KvoQuestionStore

namespace KvoQuestionStore {

namespace {

// Random ids looked up in the first round, and in all before a group's range is read whole
// instead: a group that takes fewer than about one id in 300 (a paper in a large bank) is
// read through its index faster than its members are found by chance.
constexpr int kProbeIds = 128;
constexpr int kMostIds = 4096;
// Ids in one lookup statement (the engine takes at most 999 bound values).
constexpr int kIdsPerLookup = 400;

// A sampling in progress: which group a type belongs to, and what each group has so far.
struct Groups {
    const QVector<SampleGroup>& asked;
    QVector<QVector<qint64>>& chosen;
    QHash<QString, int> groupOfType;
    int anyType = -1;  // the first group without types

    Groups(const QVector<SampleGroup>& a, QVector<QVector<qint64>>& c) : asked(a), chosen(c) {
        for (int g = 0; g < asked.size(); ++g) {
            if (asked[g].count <= 0) continue;
            if (asked[g].types.isEmpty() && anyType < 0) anyType = g;
            for (const QString& t : asked[g].types)
                if (!groupOfType.contains(t)) groupOfType.insert(t, g);
        }
    }
    int groupOf(const QString& type) const { return groupOfType.value(type, anyType); }
    // The condition with the types of the groups marked in which, for one statement.
    db::Clause condition(const db::Clause& bare, const QVector<bool>& open) const {
        if (anyType >= 0 && open[anyType]) return bare;
        QStringList types;
        for (auto it = groupOfType.cbegin(); it != groupOfType.cend(); ++it)
            if (open[it.value()]) types << it.key();
        return db::AndCondition(bare, db::In(QStringLiteral("性质"), types));
    }
};

// count distinct places of 0 .. total - 1 (at most total), a uniform choice in a random order:
// the first of a Fisher-Yates shuffle of all of them when there are few more than wanted, else
// random ones until enough are distinct.
QVector<qint64> distinctPlaces(qint64 total, qint64 count) {
    QRandomGenerator& random = *QRandomGenerator::global();
    count = std::clamp<qint64>(count, 0, total);
    QVector<qint64> chosen;
    if (total <= 2 * count) {
        for (qint64 i = 0; i < total; ++i) chosen << i;
        for (qint64 i = 0; i < count; ++i)
            std::swap(chosen[i], chosen[i + static_cast<qint64>(random.bounded(static_cast<quint64>(total - i)))]);
        chosen.resize(count);
        return chosen;
    }
    QSet<qint64> taken;
    while (chosen.size() < count) {
        const qint64 place = static_cast<qint64>(random.bounded(static_cast<quint64>(total)));
        if (!taken.contains(place)) {
            taken.insert(place);
            chosen << place;
        }
    }
    return chosen;
}

// The whole range of the open groups: every (id, type) the condition selects, then for each
// group a uniform choice of its ids in a random order.
bool sampleByScan(db::Db& db, const db::Clause& condition, const Groups& groups, const QVector<bool>& open,
                  QString* error) {
    const db::Rows r =
        db.query(QStringLiteral("SELECT rowid, 性质 FROM 总题库") + db::WhereText(condition), condition.params);
    if (!r.ok()) {
        fail(error, r.error());
        return false;
    }
    QVector<QVector<qint64>> ids(groups.asked.size());
    for (const db::Row& row : r) {
        const int g = groups.groupOf(row.at(1).toString());
        if (g >= 0 && open[g]) ids[g] << row.at(0).toLongLong();
    }
    for (int g = 0; g < ids.size(); ++g) {
        if (!open[g]) continue;
        QVector<qint64> picked;
        for (const qint64 place : distinctPlaces(ids[g].size(), groups.asked[g].count)) picked << ids[g][place];
        groups.chosen[g] = std::move(picked);
    }
    return true;
}

}  // namespace

db::Clause WithRowIds(const QVector<qint64>& ids) {
    db::Params values;
    values.reserve(static_cast<std::size_t>(ids.size()));
    for (const qint64 id : ids) values.push_back(id);
    return {QStringLiteral("rowid IN (") + QStringList(ids.size(), QStringLiteral("?")).join(QStringLiteral(", ")) +
                QLatin1Char(')'),
            values};
}

bool Sample(db::Db& db, const db::Clause& condition, int count, QVector<qint64>& out, QString* error) {
    QVector<QVector<qint64>> chosen;
    out.clear();
    if (!Sample(db, condition, {{{}, count}}, chosen, error)) return false;
    out = std::move(chosen[0]);
    return true;
}

bool Sample(db::Db& db, const db::Clause& condition, const QVector<SampleGroup>& asked, QVector<QVector<qint64>>& out,
            QString* error) {
    out = QVector<QVector<qint64>>(asked.size());
    Groups groups(asked, out);
    // Groups still sampled by lookups, and those whose range is read whole.
    QVector<bool> open(asked.size()), scan(asked.size(), false);
    if (groups.anyType >= 0) open[groups.anyType] = true;
    for (const int g : std::as_const(groups.groupOfType)) open[g] = true;
    if (!open.contains(true)) return true;
    const db::Clause bare = db::BareCondition(condition);

    const db::Rows bounds = db.query(RowIdBounds());
    if (!bounds.ok()) {
        fail(error, bounds.error());
        return false;
    }
    if (bounds.empty() || bounds[0].at(0).isNull()) return true;
    const qint64 lo = bounds[0].at(0).toLongLong(), hi = bounds[0].at(1).toLongLong();
    const qint64 span = hi - lo + 1;
    if (span <= 2 * kProbeIds) return sampleByScan(db, groups.condition(bare, open), groups, open, error);

    // Ids drawn uniformly from the span, none twice, looked up in rounds; each group keeps its
    // selected ids in the order drawn. Whether a group goes on, or is read whole instead,
    // depends only on how many ids were selected so far, never on which: the ids each group
    // keeps are a uniform choice of its range.
    QRandomGenerator& random = *QRandomGenerator::global();
    QSet<qint64> tried;
    int round = kProbeIds;
    for (;;) {
        QVector<qint64> ids;
        while (ids.size() < round && tried.size() < span) {
            const qint64 id = lo + static_cast<qint64>(random.bounded(static_cast<quint64>(span)));
            if (tried.contains(id)) continue;
            tried.insert(id);
            ids << id;
        }
        if (ids.isEmpty()) break;  // every id of the span looked at: each group has all of its range
        const db::Clause live = groups.condition(bare, open);
        db::Clause lookup = WithRowIds(ids);
        lookup.params.insert(lookup.params.end(), live.params.begin(), live.params.end());
        const QString tail = live.text.isEmpty() ? QString() : QStringLiteral(" AND (") + live.text + QLatin1Char(')');
        const db::Rows r =
            db.query(QStringLiteral("SELECT rowid, 性质 FROM 总题库 WHERE ") + lookup.text + tail, lookup.params);
        if (!r.ok()) {
            fail(error, r.error());
            return false;
        }
        QHash<qint64, int> selected;
        for (const db::Row& row : r) selected.insert(row.at(0).toLongLong(), groups.groupOf(row.at(1).toString()));
        for (const qint64 id : std::as_const(ids)) {
            const int g = selected.value(id, -1);
            if (g >= 0 && open[g] && out[g].size() < asked[g].count) out[g] << id;
        }
        // Each unfinished group: the ids still needed at the share selected so far. One that
        // would need more than allowed, or found none at all, is read whole afterwards.
        qint64 needed = 0;
        bool going = false;
        for (int g = 0; g < asked.size(); ++g) {
            if (!open[g]) continue;
            if (out[g].size() >= asked[g].count) {
                open[g] = false;
                continue;
            }
            const qint64 more = out[g].isEmpty()
                                    ? kMostIds + 1
                                    : (qint64(asked[g].count) - out[g].size()) * tried.size() / out[g].size() + 16;
            if (tried.size() + more > kMostIds) {
                open[g] = false;
                scan[g] = true;
                out[g].clear();
                continue;
            }
            needed = std::max(needed, more);
            going = true;
        }
        if (!going) break;
        round = static_cast<int>(std::min<qint64>(needed + needed / 4, kIdsPerLookup));
    }
    if (!scan.contains(true)) return true;
    return sampleByScan(db, groups.condition(bare, scan), groups, scan, error);
}

namespace {

// The kind index: each kind of question (性质; a missing one is the kind '') has its number 号
// in 抽题类, and its questions hold the places 1 to n of it in 抽题表, whose key 位 is
// 号 * 2^32 + the place, beside the columns a mock test copies. A kind's size is its last key,
// one step down the table. A draw looks up random places by the table's integer key, whose
// upper pages hold only keys: a few steps down whatever the size of the bank, and never the
// bank's long rows. Made and filled in one script; the fill numbers the questions of each kind
// in the order of a temporary table's own keys. Triggers keep it on every write of 总题库,
// each writing no more rows than the question's own in the index.
const char kKindTables[] = R"(
CREATE TABLE 抽题类 (号 INTEGER PRIMARY KEY, 性质 TEXT NOT NULL UNIQUE);
CREATE TABLE 抽题表 (位 INTEGER PRIMARY KEY, 发表号 VARCHAR(20) NOT NULL UNIQUE, 答案 VARCHAR(20), 答题秒数 TINYINT,
  得分数 DOUBLE, 随机数 REAL);
INSERT INTO 抽题类 (性质) SELECT DISTINCT coalesce(性质, '') FROM 总题库;
CREATE TEMP TABLE 抽题表_填 (n INTEGER PRIMARY KEY, 发表号 VARCHAR(20), 性质 TEXT, 答案 VARCHAR(20), 答题秒数 TINYINT,
  得分数 DOUBLE, 随机数 REAL);
INSERT INTO 抽题表_填 (发表号, 性质, 答案, 答题秒数, 得分数, 随机数)
  SELECT 发表号, coalesce(性质, ''), 答案, 答题秒数, 得分数, 随机数 FROM 总题库 ORDER BY coalesce(性质, ''), rowid;
INSERT INTO 抽题表 (位, 发表号, 答案, 答题秒数, 得分数, 随机数)
  SELECT c.号 * 4294967296 + t.n - f.first + 1, t.发表号, t.答案, t.答题秒数, t.得分数, t.随机数 FROM 抽题表_填 AS t
    JOIN (SELECT 性质, min(n) AS first FROM 抽题表_填 GROUP BY 性质) AS f ON f.性质 = t.性质
    JOIN 抽题类 AS c ON c.性质 = t.性质;
DROP TABLE 抽题表_填;
)";
// A question (OLD) leaves its kind: its place is first moved out of the way (to its negative),
// and the kind's last question takes it. The places keep without a gap.
const char kLeaveKind[] = R"(
  UPDATE 抽题表 SET 位 = -位 WHERE 发表号 = OLD.发表号;
  UPDATE 抽题表 SET 位 = -(SELECT 位 FROM 抽题表 WHERE 发表号 = OLD.发表号)
    WHERE 位 = (SELECT max(位) FROM 抽题表 WHERE 位
                BETWEEN (SELECT 号 * 4294967296 + 1 FROM 抽题类 WHERE 性质 = coalesce(OLD.性质, ''))
                    AND (SELECT 号 * 4294967296 + 4294967295 FROM 抽题类 WHERE 性质 = coalesce(OLD.性质, '')))
      AND 位 > -(SELECT 位 FROM 抽题表 WHERE 发表号 = OLD.发表号);
  DELETE FROM 抽题表 WHERE 发表号 = OLD.发表号;
)";
// A question (NEW) joins its kind at the place after the kind's last.
const char kEnterKind[] = R"(
  INSERT OR IGNORE INTO 抽题类 (性质) VALUES (coalesce(NEW.性质, ''));
  INSERT INTO 抽题表 (位, 发表号, 答案, 答题秒数, 得分数, 随机数)
    SELECT coalesce((SELECT max(位) FROM 抽题表 WHERE 位 BETWEEN c.号 * 4294967296 + 1 AND c.号 * 4294967296 + 4294967295),
                    c.号 * 4294967296) + 1, NEW.发表号, NEW.答案, NEW.答题秒数, NEW.得分数, NEW.随机数
    FROM 抽题类 AS c WHERE c.性质 = coalesce(NEW.性质, '');
)";
// The columns a draw copies follow their question.
const char kKindValues[] = R"(
CREATE TRIGGER 抽题表_值 AFTER UPDATE OF 答案, 答题秒数, 得分数, 随机数 ON 总题库
  WHEN OLD.答案 IS NOT NEW.答案 OR OLD.答题秒数 IS NOT NEW.答题秒数 OR OLD.得分数 IS NOT NEW.得分数
    OR OLD.随机数 IS NOT NEW.随机数 BEGIN
  UPDATE 抽题表 SET 答案 = NEW.答案, 答题秒数 = NEW.答题秒数, 得分数 = NEW.得分数, 随机数 = NEW.随机数
    WHERE 发表号 = NEW.发表号;
END;
)";

QString kindIndexSchema() {
    const QString leave = QString::fromUtf8(kLeaveKind), enter = QString::fromUtf8(kEnterKind);
    return QString::fromUtf8(kKindTables) +
           QStringLiteral("CREATE TRIGGER 抽题表_加 AFTER INSERT ON 总题库 BEGIN") + enter + QStringLiteral("END;\n") +
           QStringLiteral("CREATE TRIGGER 抽题表_减 AFTER DELETE ON 总题库 BEGIN") + leave + QStringLiteral("END;\n") +
           QStringLiteral("CREATE TRIGGER 抽题表_改 AFTER UPDATE OF 发表号, 性质 ON 总题库"
                          " WHEN OLD.发表号 IS NOT NEW.发表号 OR OLD.性质 IS NOT NEW.性质 BEGIN") +
           leave + enter + QStringLiteral("END;\n") + QString::fromUtf8(kKindValues);
}

// The places of a kind: its key 位 is 号 * kKindSpan + the place.
constexpr qint64 kKindSpan = qint64(1) << 32;

// A kind of the index: its 性质, its 号 in 抽题类 and how many questions it holds.
struct KindSize {
    QString kind;
    qint64 number = 0;
    qint64 size = 0;
};

// The kind each kind of the groups is drawn for: a kind named by two groups goes to the first.
QHash<QString, int> groupOfKinds(const QVector<SampleGroup>& asked) {
    QHash<QString, int> groupOf;
    for (int g = 0; g < asked.size(); ++g)
        if (asked[g].count > 0)
            for (const QString& t : asked[g].types)
                if (!groupOf.contains(t)) groupOf.insert(t, g);
    return groupOf;
}

// The size of every kind the groups draw from, in the order of the kinds' numbers: one step
// down the table each.
bool readKindSizes(db::Db& db, const QVector<SampleGroup>& asked, QVector<KindSize>& out, QString* error) {
    out.clear();
    const QStringList kinds = groupOfKinds(asked).keys();
    if (kinds.isEmpty()) return true;
    const db::Clause these = db::In(QStringLiteral("性质"), kinds);
    const db::Rows sizes = db.query(
        QStringLiteral("SELECT c.性质, c.号, (SELECT max(位) FROM 抽题表 WHERE 位 BETWEEN c.号 * 4294967296 + 1"
                       " AND c.号 * 4294967296 + 4294967295) - c.号 * 4294967296 FROM 抽题类 AS c WHERE ") +
            these.text + QStringLiteral(" ORDER BY c.号"),
        these.params);
    if (!sizes.ok()) {
        fail(error, sizes.error());
        return false;
    }
    for (const db::Row& r : sizes)
        if (r.at(2).toLongLong() > 0) out.push_back({r.at(0).toString(), r.at(1).toLongLong(), r.at(2).toLongLong()});
    return true;
}

// Each group's choice through the kind index: the group's questions are the places 1 to n of
// each of its kinds, one after the other; count of those places are chosen at random, none
// twice.
QVector<SampledRows> choosePlaces(const QVector<SampleGroup>& asked, const QVector<KindSize>& sizes) {
    QVector<SampledRows> out(asked.size());
    const QHash<QString, int> groupOf = groupOfKinds(asked);
    QVector<QVector<KindSize>> parts(asked.size());
    for (const KindSize& k : sizes) parts[groupOf.value(k.kind)].push_back(k);

    for (int g = 0; g < asked.size(); ++g) {
        qint64 total = 0;
        for (const KindSize& k : std::as_const(parts[g])) total += k.size;
        const qint64 wanted = std::min<qint64>(asked[g].count, total);
        if (wanted <= 0) continue;
        const QVector<qint64> chosen = distinctPlaces(total, wanted);
        // Each place as (kind, key), in the order of the keys; the cross join reads them first
        // and looks each key up in the table.
        QVector<QPair<qint64, int>> keys;
        for (qint64 place : std::as_const(chosen)) {
            int k = 0;
            while (place >= parts[g][k].size) place -= parts[g][k++].size;
            keys.push_back({parts[g][k].number * kKindSpan + 1 + place, k});
        }
        std::sort(keys.begin(), keys.end());
        db::Params params;
        for (const auto& [key, k] : std::as_const(keys)) {
            params.push_back(parts[g][k].kind);
            params.push_back(key);
        }
        out[g].from = {QStringLiteral("(SELECT ? AS 性质, ? AS 位") +
                           QStringLiteral(" UNION ALL SELECT ?, ?").repeated(keys.size() - 1) +
                           QStringLiteral(") AS v CROSS JOIN 抽题表 AS t ON t.位 = v.位"),
                       params};
        out[g].count = static_cast<int>(keys.size());
    }
    return out;
}

// The whole bank's choice through the kind index.
bool sampleByKind(db::Db& db, const QVector<SampleGroup>& asked, QVector<SampledRows>& out, QString* error) {
    QVector<KindSize> sizes;
    if (!readKindSizes(db, asked, sizes, error)) return false;
    out = choosePlaces(asked, sizes);
    return true;
}

// Whether the groups are drawn through the kind index, which holds every question by its kind:
// from the whole bank, every group with its types.
bool drawnByKind(const db::Clause& range, const QVector<SampleGroup>& groups) {
    return range.text.trimmed().isEmpty() &&
           std::all_of(groups.begin(), groups.end(),
                       [](const SampleGroup& g) { return g.count <= 0 || !g.types.isEmpty(); });
}

}  // namespace

std::optional<bool> HasKindIndex(db::Db& db, QString* error) {
    const db::Rows r =
        db.query(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = '抽题类'"));
    if (!r.ok()) {
        fail(error, r.error());
        return std::nullopt;
    }
    return r.scalar().toInt() > 0;
}

bool AddKindIndex(db::LocalDb& db, QString* error) {
    const std::optional<bool> has = HasKindIndex(db, error);
    if (!has) return false;
    if (*has) return true;
    if (!db.execScript(kindIndexSchema())) {
        fail(error, db.lastError());
        return false;
    }
    return true;
}

bool SampleGroups(db::Db& db, const db::Clause& condition, const QVector<SampleGroup>& groups,
                  QVector<SampledRows>& out, QString* error) {
    out = QVector<SampledRows>(groups.size());
    const db::Clause range = db::BareCondition(condition);
    if (drawnByKind(range, groups)) {
        const std::optional<bool> indexed = HasKindIndex(db, error);
        if (!indexed) return false;
        if (*indexed) return sampleByKind(db, groups, out, error);
    }
    QVector<QVector<qint64>> chosen;
    if (!Sample(db, condition, groups, chosen, error)) return false;
    for (int g = 0; g < groups.size(); ++g) {
        if (chosen[g].isEmpty()) continue;
        db::Clause rows = db::AndCondition(range, WithRowIds(chosen[g]));
        if (!groups[g].types.isEmpty()) rows = db::AndCondition(rows, db::In(QStringLiteral("性质"), groups[g].types));
        out[g].from = {QStringLiteral("总题库") + db::WhereText(rows), rows.params};
        out[g].count = static_cast<int>(chosen[g].size());
    }
    return true;
}

}  // namespace KvoQuestionStore

namespace KvoQuestionStore {

int ResetAnswerCounts(const db::Clause& condition, QString* error) {
    qint64 n = -1;
    withLocal(error, db::LocalDb::kDefaultTimeoutMs, [&](db::LocalDb& db) {
        n = db.exec(QStringLiteral("UPDATE 总题库 SET 答题数 = 0, 答对数 = 0") + db::WhereText(condition),
                    condition.params);
        if (n < 0) fail(error, db.lastError());
        return n >= 0;
    });
    return n < 0 ? -1 : static_cast<int>(std::min<qint64>(n, INT_MAX));
}

const QString& Table() { return kTable; }

QString KeysSelect(const QString& columns, const QString& where, const QString& orderBy) {
    return QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM 总题库") + where + QStringLiteral(" ORDER BY ") +
           orderBy;
}

QString CountSelect(const QString& where) { return QStringLiteral("SELECT count(*) FROM 总题库") + where; }

QString RowIdsSelect(const QString& where) { return QStringLiteral("SELECT rowid FROM 总题库") + where; }

QString RowIdBounds() {
    // Two subqueries: min or max alone is one step down the table, both in one select would
    // read every row.
    return QStringLiteral("SELECT (SELECT min(rowid) FROM 总题库), (SELECT max(rowid) FROM 总题库)");
}

QString RowsWithIds(const QString& columns, const QString& rowidAlias, int n) {
    return QStringLiteral("SELECT ") + columns + QStringLiteral(", rowid AS ") + rowidAlias +
           QStringLiteral(" FROM 总题库 WHERE rowid IN (") +
           QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
}

// ---- The import's and the export's reads of the bank ----

bool NumbersBetween(db::Db& db, const QString& first, const QString& last, QSet<QString>& out, QString* error) {
    const db::Rows taken =
        db.query(QStringLiteral("SELECT 发表号 FROM 总题库 WHERE 发表号 BETWEEN ? AND ?"), {first, last});
    if (!taken.ok()) {
        fail(error, taken.error());
        return false;
    }
    for (const db::Row& row : taken) out.insert(row[0].toString());
    return true;
}

bool ReadForExport(db::LocalDb& db, const QString& 发表号, const QStringList& extra, std::vector<db::Value>& row) {
    // The statement of each list of extra columns made once: a run reads every question with it,
    // and the connection keeps it prepared.
    static QMutex lock;
    static QHash<QStringList, QString> statements;
    QString sql;
    {
        const QMutexLocker locker(&lock);
        auto at = statements.find(extra);
        if (at == statements.end()) {
            QString columns = QStringLiteral(
                "发表号, 性质, CAST(问题 AS BLOB), CAST(选A AS BLOB), CAST(选B AS BLOB), CAST(选C AS BLOB), "
                "CAST(选D AS BLOB), CAST(选E AS BLOB), 答案, CAST(解答 AS BLOB)");
            for (const QString& c : extra) columns += QStringLiteral(", ") + c;
            at = statements.insert(extra, QStringLiteral("SELECT ") + columns +
                                              QStringLiteral(" FROM 总题库 WHERE 发表号 = ?"));
        }
        sql = *at;
    }
    row.clear();
    return db.queryEach(sql, {发表号}, [&row](std::vector<db::Value>& values) {
        row = std::move(values);
        return false;
    });
}

bool WalkPaperInOrder(db::LocalDb& db, const QString& paperNumber, const std::function<bool(std::vector<db::Value>&)>& each) {
    return db.queryEach(
        QStringLiteral("SELECT rowid, 排序, 发表号 FROM 总题库 WHERE 试卷号 = ? ORDER BY 排序, 发表号"), {paperNumber},
        each);
}

bool WalkPaperTypes(db::LocalDb& db, const QString& paperNumber, const std::function<bool(std::vector<db::Value>&)>& each) {
    return db.queryEach(QStringLiteral("SELECT rowid, 性质, abs(性质) FROM 总题库 WHERE 试卷号 = ?"), {paperNumber},
                        each);
}

db::Clause SelectFor(const QString& columns, const db::Clause& selection) {
    return {QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM 总题库 ") + selection.text, selection.params};
}

}  // namespace KvoQuestionStore
