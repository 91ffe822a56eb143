#include "core/KvoQuestionStore.h"

#include "core/KvoBiaoZhun.h"
#include "core/JobProgress.h"
#include "core/KvoJiaMiStr.h"
#include "core/KvoLocal.h"
#include "core/StoreLog.h"
#include "core/db/LocalDb.h"

#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <optional>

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

const QString kTable = QStringLiteral("总题库");

// The columns an update writes, and those an insert writes besides them.
const QStringList kAuthorColumns = {
    QStringLiteral("用户号"),   QStringLiteral("表情号"), QStringLiteral("信誉度"),   QStringLiteral("发表日期"),
    QStringLiteral("修改日期"), QStringLiteral("位置"),   QStringLiteral("阶段"),     QStringLiteral("类别"),
    QStringLiteral("性质"),     QStringLiteral("难度"),   QStringLiteral("排序"),     QStringLiteral("试卷号"),
    QStringLiteral("近关联"),   QStringLiteral("问题"),   QStringLiteral("问TXT"),    QStringLiteral("选A"),
    QStringLiteral("选B"),      QStringLiteral("选C"),    QStringLiteral("选D"),      QStringLiteral("选E"),
    QStringLiteral("答案"),     QStringLiteral("解答"),   QStringLiteral("答题秒数"), QStringLiteral("得分数"),
    QStringLiteral("审核日期"), QStringLiteral("虚拟金")};
const QStringList kInsertOnlyColumns = {QStringLiteral("发表号"), QStringLiteral("修改数"),   QStringLiteral("答题数"),
                                        QStringLiteral("答对数"), QStringLiteral("上传数"),   QStringLiteral("下载数"),
                                        QStringLiteral("报错人"), QStringLiteral("报错信息"), QStringLiteral("审核员"),
                                        QStringLiteral("评金员"), QStringLiteral("图片"),     QStringLiteral("图片2")};

db::Value dateValue(const QDate& d) {
    return d.isValid() ? db::Value(d.toString(QStringLiteral("yyyy-MM-dd"))) : db::Value();
}

QDate parseDate(const db::Value& v) {
    const auto t = KvoLocal::ParseStoredDate(v);
    return t ? t->date() : QDate();
}

std::vector<db::Value> authorValues(const QuestionRecord& q) {
    return {q.用户号,
            q.表情号,
            q.信誉度,
            dateValue(q.发表日期),
            dateValue(q.修改日期),
            q.位置,
            q.阶段,
            q.类别,
            q.性质,
            q.难度,
            q.排序,
            q.试卷号,
            q.近关联,
            q.问题,
            q.问TXT,
            q.选A,
            q.选B,
            q.选C,
            q.选D,
            q.选E,
            q.答案,
            q.解答,
            q.答题秒数,
            q.得分数,
            dateValue(q.审核日期),
            q.虚拟金};
}

std::vector<db::Value> insertOnlyValues(const QuestionRecord& q) {
    return {q.发表号, q.修改数,   q.答题数, q.答对数, q.上传数,  q.下载数,
            q.报错人, q.报错信息, q.审核员, q.评金员, QString(), QString()};
}

void setError(QString* error, const QString& text) { StoreLog::Fail("KvoQuestionStore", error, text); }

// The same, answering false.
bool refuse(QString* error, const QString& text) {
    setError(error, text);
    return false;
}

QString missingText(const QString& id) {
    return QStringLiteral("总题库中没有发表号为 [") + id + QStringLiteral("] 的试题。");
}

// True when the query read the question's row; false with the reason otherwise.
bool rowRead(const db::Rows& rows, const QString& id, QString* error) {
    if (rows.ok() && !rows.empty()) return true;
    setError(error, rows.ok() ? missingText(id) : rows.error());
    return false;
}

// True when the statement changed the question's row (发表号 is unique: one row at most);
// false with the reason otherwise.
bool rowChanged(const db::Db& db, qint64 n, const QString& id, QString* error) {
    if (n == 1) return true;
    setError(error, n < 0 ? db.lastError() : missingText(id));
    return false;
}

QString openFailure(const db::LocalDb& db) { return StoreLog::OpenFailure(db); }

// The format and bytes columns of a picture slot; nothing, with the reason, for another slot.
std::optional<std::pair<QString, QString>> pictureColumns(int slot, QString* error) {
    switch (slot) {
    case QuestionPicture: return std::make_pair(QStringLiteral("图片"), QStringLiteral("位图"));
    case AnswerPicture: return std::make_pair(QStringLiteral("图片2"), QStringLiteral("位图2"));
    default: setError(error, QStringLiteral("未知的图片位置。")); return std::nullopt;
    }
}

// Runs work in a transaction of its own, or inside the caller's when one is open.
template <class Work>
bool inTransaction(db::Db& db, QString* error, Work work) {
    if (db.inTransaction()) return work();
    db::Transaction t(db);
    if (!t.active()) {
        setError(error, db.lastError());
        return false;
    }
    if (!work()) return false;  // rolled back when t goes
    if (!t.commit()) {
        setError(error, db.lastError());
        return false;
    }
    return true;
}

// Runs op on a fresh local connection.
template <class Op>
bool withLocal(QString* error, int timeoutMs, Op op) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal(timeoutMs);
    if (!db.isOpen()) {
        setError(error, openFailure(db));
        return false;
    }
    return op(db);
}

}  // namespace

QString Columns() {
    return (kAuthorColumns + kInsertOnlyColumns + QStringList{QStringLiteral("评价数"), QStringLiteral("评价分")})
        .join(QStringLiteral(", "));
}

const QString& StudyColumns() {
    static const QString columns = QStringLiteral(
        "用户号, 表情号, 信誉度, 位置, 阶段, 类别, 性质, 难度, 排序, 发表号, 试卷号, 问题, 选A, 选B, 选C, 选D, 选E, "
        "图片, 答案, 解答, 图片2, 虚拟金, 答对数, 答题数, 得分数");
    return columns;
}

db::Clause StudySelect(const db::Clause& where, const QString& orderBy) {
    QString sql = QStringLiteral("SELECT ") + StudyColumns() + QStringLiteral(" FROM 总题库 ") + where.text;
    if (!orderBy.trimmed().isEmpty()) sql += QStringLiteral(" ORDER BY ") + orderBy;
    return {sql, where.params};
}

QuestionRecord FromRow(const db::Row& r) {
    QuestionRecord q;
    auto text = [&r](const char* c) { return r.value(QString::fromUtf8(c)).toString(); };
    auto number = [&r](const char* c) { return r.value(QString::fromUtf8(c)).toInt(); };
    q.用户号 = text("用户号");
    q.表情号 = number("表情号");
    q.信誉度 = number("信誉度");
    q.发表日期 = parseDate(r.value(QStringLiteral("发表日期")));
    q.修改日期 = parseDate(r.value(QStringLiteral("修改日期")));
    q.位置 = text("位置");
    q.阶段 = text("阶段");
    q.类别 = text("类别");
    q.性质 = text("性质");
    q.难度 = text("难度");
    q.排序 = number("排序");
    q.发表号 = text("发表号");
    q.试卷号 = text("试卷号");
    q.近关联 = text("近关联");
    q.问题 = text("问题");
    q.问TXT = text("问TXT");
    q.图片 = text("图片");
    q.选A = text("选A");
    q.选B = text("选B");
    q.选C = text("选C");
    q.选D = text("选D");
    q.选E = text("选E");
    q.答案 = text("答案");
    q.图片2 = text("图片2");
    q.解答 = text("解答");
    q.答题秒数 = number("答题秒数");
    q.修改数 = number("修改数");
    q.答题数 = number("答题数");
    q.答对数 = number("答对数");
    q.得分数 = r.value(QStringLiteral("得分数")).toDouble();
    q.上传数 = number("上传数");
    q.下载数 = number("下载数");
    q.评价数 = number("评价数");
    q.评价分 = number("评价分");
    q.报错人 = text("报错人");
    q.报错信息 = text("报错信息");
    q.审核员 = text("审核员");
    const db::Value review = r.value(QStringLiteral("审核日期"));
    if (!review.isNull()) q.审核日期 = parseDate(review);
    q.评金员 = text("评金员");
    q.虚拟金 = number("虚拟金");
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

bool Load(const QString& 发表号, QuestionRecord& out, QString* error) {
    return withLocal(error, db::LocalDb::kDefaultTimeoutMs,
                     [&](db::LocalDb& db) { return Load(db, 发表号, out, error); });
}

bool Exists(db::Db& db, const QString& 发表号, QString* error) {
    const db::Rows rows = db.query(QStringLiteral("SELECT 1 FROM 总题库 WHERE 发表号 = ? LIMIT 1"), {发表号});
    if (!rows.ok()) setError(error, rows.error());
    return rows.ok() && !rows.empty();
}

namespace {

qint64 insertRow(db::Db& db, const QuestionRecord& q) {
    // Made once: an import runs it for every question.
    static const QString sql = [] {
        const QStringList columns = kAuthorColumns + kInsertOnlyColumns;
        return QStringLiteral("INSERT INTO 总题库 (") + columns.join(QStringLiteral(", ")) +
               QStringLiteral(") VALUES (") +
               QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + QLatin1Char(')');
    }();
    db::Params params = authorValues(q);
    for (db::Value& v : insertOnlyValues(q)) params.push_back(std::move(v));
    return db.exec(sql, params);
}

}  // namespace

bool Save(db::Db& db, const QuestionRecord& q, QString* error) {
    if (q.发表号.trimmed().isEmpty()) {
        setError(error, QStringLiteral("试题的发表ID号不能为空！"));
        return false;
    }
    return inTransaction(db, error, [&] {
        QString readError;
        const bool exists = Exists(db, q.发表号, &readError);
        if (!readError.isEmpty()) {
            setError(error, readError);
            return false;
        }
        qint64 n = -1;
        if (exists) {
            QStringList sets;
            for (const QString& c : kAuthorColumns) sets << c + QStringLiteral(" = ?");
            db::Params params = authorValues(q);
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
        setError(error, QStringLiteral("试题的发表ID号不能为空！"));
        return false;
    }
    // The unique key refuses a number that is taken.
    if (insertRow(db, q) != 1) {
        const QString why = db.lastError();
        setError(error, why.contains(QStringLiteral("UNIQUE"), Qt::CaseInsensitive)
                            ? QStringLiteral("发表号 [") + q.发表号 + QStringLiteral("] 已被其它试题使用。")
                            : why);
        return false;
    }
    return true;
}

bool Save(const QuestionRecord& q, QString* error) {
    return withLocal(error, db::LocalDb::kDefaultTimeoutMs, [&](db::LocalDb& db) { return Save(db, q, error); });
}

bool Remove(db::Db& db, const QString& 发表号, QString* error) {
    return rowChanged(db, db.exec(QStringLiteral("DELETE FROM 总题库 WHERE 发表号 = ?"), {发表号}), 发表号, error);
}

bool Remove(const QString& 发表号, QString* error) {
    return withLocal(error, db::LocalDb::kDefaultTimeoutMs, [&](db::LocalDb& db) { return Remove(db, 发表号, error); });
}

bool SavePicture(db::Db& db, const QString& 发表号, int slot, const QString& format, const QByteArray& bytes,
                 QString* error) {
    const auto columns = pictureColumns(slot, error);
    if (!columns) return false;
    if (format.trimmed().isEmpty()) {
        setError(error, QStringLiteral("图片格式不能为空。"));
        return false;
    }
    return inTransaction(db, error, [&] {
        const qint64 n = db.exec(QStringLiteral("UPDATE 总题库 SET ") + columns->first + QStringLiteral(" = ?, ") +
                                     columns->second + QStringLiteral(" = ? WHERE 发表号 = ?"),
                                 {format.trimmed(), bytes, 发表号});
        return rowChanged(db, n, 发表号, error);
    });
}

bool SavePicture(const QString& 发表号, int slot, const QString& format, const QByteArray& bytes, QString* error) {
    return withLocal(error, db::LocalDb::kPictureTimeoutMs,
                     [&](db::LocalDb& db) { return SavePicture(db, 发表号, slot, format, bytes, error); });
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

bool ClearPicture(const QString& 发表号, int slot, QString* error) {
    return withLocal(error, db::LocalDb::kPictureTimeoutMs,
                     [&](db::LocalDb& db) { return ClearPicture(db, 发表号, slot, error); });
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
        setError(error, QStringLiteral("未知的图片位置。"));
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
        setError(error, openFailure(db));
        return -1;
    }
    db::Transaction tx(db);
    if (!tx.active()) {
        setError(error, db.lastError());
        return -1;
    }
    // SQLite's random() is seeded afresh by the engine: every refill gives a new order.
    // Multiples of 2^-24 are exact in single precision and stay below 1.
    const qint64 n = db.exec(
        QStringLiteral("UPDATE 总题库 SET 随机数 = (random() & 16777215) / 16777216.0 ") + where.text, where.params);
    if (n < 0 || !tx.commit()) {
        setError(error, db.lastError());
        return -1;
    }
    return static_cast<int>(n);
}

int CountOwnedBy(const QString& userId, QString* error) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) {
        setError(error, openFailure(db));
        return -1;
    }
    const db::Rows r = db.query(QStringLiteral("SELECT count(*) FROM 总题库 WHERE 用户号 = ?"), {userId});
    if (!r.ok()) setError(error, r.error());
    return r.ok() ? r.scalar().toInt(-1) : -1;
}

int RenumberInPaper(const QString& paperNumber, QString* error) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) {
        setError(error, openFailure(db));
        return -1;
    }
    auto failed = [&](const QString& why) {
        setError(error, why);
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
        setError(error, r.error());
        return false;
    }
    for (const db::Row& row : r) out << row[0].toString();
    return true;
}

int CountInPaper(db::Db& db, const QString& paperNumber, QString* error) {
    const db::Rows r = db.query(QStringLiteral("SELECT count(*) FROM 总题库 WHERE 试卷号 = ?"), {paperNumber});
    if (!r.ok()) {
        setError(error, r.error());
        return -1;
    }
    return r.scalar().toInt();
}

db::Rows LoadForUpload(db::Db& db, const QString& 发表号) {
    return db.query(
        QStringLiteral(
            "SELECT 用户号, 表情号, 信誉度, 发表日期, 修改日期, 位置, 阶段, 类别, 性质, 难度, 排序, 近关联, 问题, 问TXT,"
            " 图片, 位图, 选A, 选B, 选C, 选D, 选E, 答案, 图片2, 位图2, 解答, 答题秒数, 修改数, 得分数"
            " FROM 总题库 WHERE 发表号 = ?"),
        {发表号});
}

bool Renumber(db::Db& db, const QString& from, const QString& to, QString* error) {
    db::Transaction tx(db);
    if (!tx.active()) {
        setError(error, db.lastError());
        return false;
    }
    if (db.exec(QStringLiteral("UPDATE 总题库 SET 发表号 = ? WHERE 发表号 = ?"), {to, from}) != 1 ||
        db.exec(QStringLiteral("UPDATE 考题库 SET 发表号 = ? WHERE 发表号 = ?"), {to, from}) < 0 || !tx.commit()) {
        setError(error, db.lastError().isEmpty() ? QStringLiteral("本地没有这道试题。") : db.lastError());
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
        setError(error, db.lastError());
        return false;
    }
    added = n == 0;
    if (added && db.exec(insert, p) != 1) {
        setError(error, db.lastError());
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
        db.query(QStringLiteral("SELECT count(*) FROM 总题库") + KvoLocal::WhereText(condition), condition.params);
    if (!r.ok()) setError(error, r.error());
    return r.ok() && r.size() == 1 ? r.scalar().toInt(-1) : -1;
}

int AnyIn(db::Db& db, const db::Clause& condition, QString* error) {
    const db::Rows any =
        db.query(QStringLiteral("SELECT 1 FROM 总题库") + KvoLocal::WhereText(condition) + QStringLiteral(" LIMIT 1"),
                 condition.params);
    if (!any.ok()) {
        setError(error, any.error());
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
        QStringList marks;
        db::Params types;
        for (auto it = groupOfType.cbegin(); it != groupOfType.cend(); ++it) {
            if (!open[it.value()]) continue;
            marks << QStringLiteral("?");
            types.push_back(it.key());
        }
        return KvoLocal::AndCondition(
            bare, {QStringLiteral("性质 IN (") + marks.join(QStringLiteral(", ")) + QLatin1Char(')'), types});
    }
};

// The whole range of the open groups: every (id, type) the condition selects, then for each
// group the first count places of a Fisher-Yates shuffle of its ids, which is a uniform choice
// in a random order.
bool sampleByScan(db::Db& db, const db::Clause& condition, const Groups& groups, const QVector<bool>& open,
                  QString* error) {
    const db::Rows r =
        db.query(QStringLiteral("SELECT rowid, 性质 FROM 总题库") + KvoLocal::WhereText(condition), condition.params);
    if (!r.ok()) {
        setError(error, r.error());
        return false;
    }
    QVector<QVector<qint64>> ids(groups.asked.size());
    for (const db::Row& row : r) {
        const int g = groups.groupOf(row.at(1).toString());
        if (g >= 0 && open[g]) ids[g] << row.at(0).toLongLong();
    }
    QRandomGenerator& random = *QRandomGenerator::global();
    for (int g = 0; g < ids.size(); ++g) {
        if (!open[g]) continue;
        QVector<qint64>& v = ids[g];
        const qsizetype n = std::min<qsizetype>(groups.asked[g].count, v.size());
        for (qsizetype i = 0; i < n; ++i) std::swap(v[i], v[i + static_cast<qsizetype>(random.bounded(v.size() - i))]);
        v.resize(n);
        groups.chosen[g] = std::move(v);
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
    const db::Clause bare = KvoLocal::BareCondition(condition);

    // Two subqueries: min or max alone is one step down the table, both in one select would
    // read every row.
    const db::Rows bounds =
        db.query(QStringLiteral("SELECT (SELECT min(rowid) FROM 总题库), (SELECT max(rowid) FROM 总题库)"));
    if (!bounds.ok()) {
        setError(error, bounds.error());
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
            setError(error, r.error());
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

}  // namespace KvoQuestionStore

namespace KvoQuestionStore {

int Count(const db::Clause& condition, QString* error) {
    int n = -1;
    withLocal(error, db::LocalDb::kDefaultTimeoutMs,
              [&](db::LocalDb& db) { return (n = Count(db, condition, error)) >= 0; });
    return n;
}

bool Exists(const QString& 发表号, QString* error) {
    return withLocal(error, db::LocalDb::kDefaultTimeoutMs, [&](db::LocalDb& db) { return Exists(db, 发表号, error); });
}

int ResetAnswerCounts(const db::Clause& condition, QString* error) {
    qint64 n = -1;
    withLocal(error, db::LocalDb::kDefaultTimeoutMs, [&](db::LocalDb& db) {
        n = db.exec(QStringLiteral("UPDATE 总题库 SET 答题数 = 0, 答对数 = 0") + KvoLocal::WhereText(condition),
                    condition.params);
        if (n < 0) setError(error, db.lastError());
        return n >= 0;
    });
    return n < 0 ? -1 : static_cast<int>(std::min<qint64>(n, INT_MAX));
}

bool AddAnswerCount(const QString& 发表号, bool right, QString* error) {
    return withLocal(error, db::LocalDb::kDefaultTimeoutMs, [&](db::LocalDb& db) {
        db::Transaction tx(db);
        if (!tx.active()) return refuse(error, db.lastError());
        const qint64 n = AddAnswerCount(db, 发表号, right);
        if (n < 0) return refuse(error, db.lastError());
        if (n != 1)
            return refuse(error, QStringLiteral("总题库中没有发表号为 [") + 发表号 + QStringLiteral("] 的试题。"));
        return tx.commit() || refuse(error, db.lastError());
    });
}

const QString& Table() { return kTable; }

QString KeysSelect(const QString& columns, const QString& where, const QString& orderBy) {
    return QStringLiteral("SELECT ") + columns + QStringLiteral(" FROM 总题库") + where + QStringLiteral(" ORDER BY ") + orderBy;
}

QString CountSelect(const QString& where) { return QStringLiteral("SELECT count(*) FROM 总题库") + where; }

QString RowsWithIds(const QString& columns, const QString& rowidAlias, int n) {
    return QStringLiteral("SELECT ") + columns + QStringLiteral(", rowid AS ") + rowidAlias +
           QStringLiteral(" FROM 总题库 WHERE rowid IN (") +
           QStringList(n, QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')');
}

}  // namespace KvoQuestionStore
