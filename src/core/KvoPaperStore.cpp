#include "core/KvoPaperStore.h"

#include "core/JobProgress.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoGeShi.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoUserStore.h"
#include "core/StoreLog.h"
#include "core/db/LocalDb.h"
#include "core/db/Clause.h"

#include <algorithm>
#include <functional>
#include <mutex>
#include <variant>

namespace KvoPaperStore {

namespace {

constexpr StoreLog::Reporter fail("KvoPaperStore");

using Field = std::variant<QString PaperRecord::*, int PaperRecord::*, bool PaperRecord::*, QDate PaperRecord::*>;

struct Column {
    const char* name;
    Field field;
    bool written;  // the editor's save writes it (all but the key)
};

// The columns of a PaperRecord: the lists of written columns, their values and FromRow come
// from this table.
constexpr Column kColumns[] = {
    {"编号", &PaperRecord::编号, false},        {"排序", &PaperRecord::排序, true},
    {"名称", &PaperRecord::名称, true},         {"用户号", &PaperRecord::用户号, true},
    {"父关联", &PaperRecord::父关联, true},     {"位置", &PaperRecord::位置, true},
    {"阶段", &PaperRecord::阶段, true},         {"类别", &PaperRecord::类别, true},
    {"性质", &PaperRecord::性质, true},         {"难度", &PaperRecord::难度, true},
    {"备注", &PaperRecord::备注, true},         {"位关联", &PaperRecord::位关联, true},
    {"总题数", &PaperRecord::总题数, true},     {"知识题数", &PaperRecord::知识题数, true},
    {"判断题数", &PaperRecord::判断题数, true}, {"单选题数", &PaperRecord::单选题数, true},
    {"多选题数", &PaperRecord::多选题数, true}, {"填空题数", &PaperRecord::填空题数, true},
    {"解答题数", &PaperRecord::解答题数, true}, {"未审题数", &PaperRecord::未审题数, true},
    {"图片题数", &PaperRecord::图片题数, true}, {"修改否", &PaperRecord::修改否, true},
    {"信誉度", &PaperRecord::信誉度, true},     {"虚拟金", &PaperRecord::虚拟金, true},
    {"上传数", &PaperRecord::上传数, true},     {"下载数", &PaperRecord::下载数, true},
    {"新建日期", &PaperRecord::新建日期, true}, {"修改日期", &PaperRecord::修改日期, true},
    {"审核员", &PaperRecord::审核员, true},     {"审核日期", &PaperRecord::审核日期, true},
};

// The columns the editor writes, in the order of the values paperValues gives.
const QStringList kWritten = [] {
    QStringList names;
    for (const Column& c : kColumns)
        if (c.written) names << QString::fromUtf8(c.name);
    return names;
}();

db::Value dateValue(const QDate& d) {
    return d.isValid() ? db::Value(d.toString(QStringLiteral("yyyy-MM-dd"))) : db::Value();
}

db::Params paperValues(const PaperRecord& p) {
    db::Params values;
    for (const Column& c : kColumns) {
        if (!c.written) continue;
        std::visit(
            [&](auto field) {
                const auto& v = p.*field;
                if constexpr (std::is_same_v<std::decay_t<decltype(v)>, QDate>)
                    values.push_back(dateValue(v));
                else
                    values.push_back(db::Value(v));
            },
            c.field);
    }
    return values;
}

// The nine question counts of 试卷库, in the order of kUpdateCounts.
const QStringList kCountNames = {QStringLiteral("知识题数"), QStringLiteral("判断题数"), QStringLiteral("单选题数"),
                                 QStringLiteral("多选题数"), QStringLiteral("填空题数"), QStringLiteral("解答题数"),
                                 QStringLiteral("总题数"),   QStringLiteral("未审题数"), QStringLiteral("图片题数")};

// "'a', 'b', ..." of question type codes, for the counts' SQL text.
QString typeCodes(std::initializer_list<KvoGeShi::QuestionType> types) {
    QStringList codes;
    for (const KvoGeShi::QuestionType t : types)
        codes << QLatin1Char('\'') + QString::number(int(t)) + QLatin1Char('\'');
    return codes.join(QLatin1Char(','));
}

// The nine counts of 试卷库 from a paper's 总题库 rows (alias q). 性质 compares as text,
// exactly; a Null 信誉度 is not counted as unreviewed; a picture counts once per question.
const QString& countColumns() {
    using namespace KvoGeShi;
    static const QString columns =
        QStringLiteral(
            "count(q.试卷号) AS 总题数,"
            " coalesce(sum(CASE WHEN q.性质 IN (%1) THEN 1 ELSE 0 END), 0) AS 知识题数,"
            " coalesce(sum(CASE WHEN q.性质 IN (%2) THEN 1 ELSE 0 END), 0) AS 判断题数,"
            " coalesce(sum(CASE WHEN q.性质 IN (%3) THEN 1 ELSE 0 END), 0) AS 单选题数,"
            " coalesce(sum(CASE WHEN q.性质 IN (%4) THEN 1 ELSE 0 END), 0) AS 多选题数,"
            " coalesce(sum(CASE WHEN q.性质 IN (%5) THEN 1 ELSE 0 END), 0) AS 填空题数,"
            " coalesce(sum(CASE WHEN q.性质 IN (%6) THEN 1 ELSE 0 END), 0) AS 解答题数,"
            " coalesce(sum(CASE WHEN q.信誉度 < 5 THEN 1 ELSE 0 END), 0) AS 未审题数,"
            " coalesce(sum(CASE WHEN q.图片 > ' ' OR q.图片2 > ' ' THEN 1 ELSE 0 END), 0) AS 图片题数")
            .arg(typeCodes({Knowledge}), typeCodes({TrueFalse}),
                 typeCodes({SingleOfFive, SingleOfFour, SingleOfFivePicture, SingleOfFourPicture,
                            SingleOfFivePictureStudy, SingleOfFourPictureStudy}),
                 typeCodes({MultipleOfFive, MultipleOfFour, MultipleOfFivePicture, MultipleOfFourPicture,
                            MultipleOfFivePictureStudy, MultipleOfFourPictureStudy}),
                 typeCodes({FillIn}), typeCodes({WorkedProblem}));
    return columns;
}

// Writes a paper's counts only where one differs from what the row holds: a recount that finds
// nothing changed writes no page, so it neither grows the journal nor holds the write lock long.
const QString kUpdateCounts = QStringLiteral(
    "UPDATE 试卷库 SET 知识题数 = ?1, 判断题数 = ?2, 单选题数 = ?3, 多选题数 = ?4, 填空题数 = ?5, 解答题数 = ?6,"
    " 总题数 = ?7, 未审题数 = ?8, 图片题数 = ?9 WHERE 编号 = ?10 AND (知识题数 IS NOT ?1 OR 判断题数 IS NOT ?2"
    " OR 单选题数 IS NOT ?3 OR 多选题数 IS NOT ?4 OR 填空题数 IS NOT ?5 OR 解答题数 IS NOT ?6 OR 总题数 IS NOT ?7"
    " OR 未审题数 IS NOT ?8 OR 图片题数 IS NOT ?9)");

db::Params countParams(const db::Row& r, const QString& number) {
    return {r["知识题数"].toLongLong(), r["判断题数"].toLongLong(),
            r["单选题数"].toLongLong(), r["多选题数"].toLongLong(),
            r["填空题数"].toLongLong(), r["解答题数"].toLongLong(),
            r["总题数"].toLongLong(),   r["未审题数"].toLongLong(),
            r["图片题数"].toLongLong(), number};
}

// Opens the local file; false with the reason when it cannot be opened.
bool openLocal(db::LocalDb& db, QString* error) {
    db = KvoBiaoZhun::OpenLocal();
    return db.isOpen() || fail(error, db.lastError().isEmpty() ? QStringLiteral("无法打开本地数据库") : db.lastError());
}

}  // namespace

bool ListNumbers(db::LocalDb& db, QStringList& out, QString* error) {
    out.clear();
    // Stepped into the list as read: a bank of many papers builds no rows to copy them from.
    const bool ok = db.queryEach(QStringLiteral("SELECT 编号 FROM 试卷库 ORDER BY 排序, 编号"), {},
                                 [&out](std::vector<db::Value>& values) {
                                     out << values[0].toString();
                                     return true;
                                 });
    if (!ok) {
        out.clear();
        return fail(error, db.lastError());
    }
    return true;
}

int LoadOpening(db::LocalDb& db, const QString& 编号, PaperRecord& out, QString* error) {
    // One row by the key or by the order's index: the editor shows it before it has read the
    // order of all the papers.
    const auto take = [&](const db::Rows& r) {
        if (!r.ok()) {
            fail(error, r.error());
            return -1;
        }
        if (r.empty()) return 0;
        out = FromRow(r[0]);
        return 1;
    };
    if (!编号.isEmpty()) {
        const int found = take(db.query(QStringLiteral("SELECT * FROM 试卷库 WHERE 编号 = ? LIMIT 1"), {编号}));
        if (found != 0) return found;
    }
    return take(db.query(编号.isEmpty() ? QStringLiteral("SELECT * FROM 试卷库 ORDER BY 排序, 编号 LIMIT 1")
                                       : QStringLiteral("SELECT * FROM 试卷库 ORDER BY 排序 DESC, 编号 DESC LIMIT 1")));
}

// A text without a value keeps the record's default, as does a number or a date that does not
// read as one; a flag without a value is false.
PaperRecord FromRow(const db::Row& row) {
    PaperRecord p;
    for (const Column& c : kColumns) {
        const db::Value& v = row[QString::fromUtf8(c.name)];
        std::visit(
            [&](auto field) {
                auto& out = p.*field;
                using T = std::decay_t<decltype(out)>;
                if constexpr (std::is_same_v<T, QString>) {
                    if (!v.isNull() && !v.toString().isEmpty()) out = v.toString();
                } else if constexpr (std::is_same_v<T, int>) {
                    if (!v.isNull()) out = v.toInt(out);
                } else if constexpr (std::is_same_v<T, bool>) {
                    out = v.toBool(false);
                } else if (const auto t = db::ParseStoredDate(v)) {
                    out = t->date();
                }
            },
            c.field);
    }
    return p;
}

int Find(const QString& 编号, PaperRecord& out, QString* error) {
    db::LocalDb db;
    if (!openLocal(db, error)) return -1;
    const db::Rows r = db.query(QStringLiteral("SELECT * FROM 试卷库 WHERE 编号 = ? LIMIT 1"), {编号});
    if (!r.ok()) {
        fail(error, r.error());
        return -1;
    }
    if (r.empty()) {
        fail(error, QStringLiteral("没有编号为 %1 的试卷").arg(编号));
        return 0;
    }
    out = FromRow(r[0]);
    return 1;
}

bool Load(const QString& 编号, PaperRecord& out, QString* error) { return Find(编号, out, error) == 1; }

bool Save(const PaperRecord& p, bool isNew, QString* error) {
    if (p.编号.trimmed().isEmpty()) return fail(error, QStringLiteral("试卷编号为空"));
    db::LocalDb db;
    if (!openLocal(db, error)) return false;
    db::Transaction tx(db);
    if (!tx.active()) return fail(error, db.lastError());
    db::Params values = paperValues(p);
    values.push_back(p.编号);
    if (isNew) {
        const db::Rows taken = db.query(QStringLiteral("SELECT 1 FROM 试卷库 WHERE 编号 = ?"), {p.编号});
        if (!taken.ok()) return fail(error, taken.error());
        if (!taken.empty()) return fail(error, QStringLiteral("试卷编号 %1 已经存在").arg(p.编号));
        QString marks;
        for (qsizetype i = 0; i <= kWritten.size(); ++i) marks += i ? QStringLiteral(", ?") : QStringLiteral("?");
        if (db.exec(QStringLiteral("INSERT INTO 试卷库 (%1, 编号) VALUES (%2)").arg(kWritten.join(u", "), marks),
                    values) != 1)
            return fail(error, db.lastError());
    } else {
        // The nine counts stay as stored: the recount keeps them, also one that wrote them after
        // the editor read the paper.
        QStringList sets;
        db::Params updates;
        for (qsizetype i = 0; i < kWritten.size(); ++i)
            if (!kCountNames.contains(kWritten[i])) {
                sets << kWritten[i];
                updates.push_back(values[static_cast<std::size_t>(i)]);
            }
        updates.push_back(p.编号);
        const qint64 n =
            db.exec(QStringLiteral("UPDATE 试卷库 SET %1 = ? WHERE 编号 = ?").arg(sets.join(u" = ?, ")), updates);
        if (n < 0) return fail(error, db.lastError());
        if (n == 0) return fail(error, QStringLiteral("没有编号为 %1 的试卷").arg(p.编号));
    }
    return tx.commit() || fail(error, db.lastError());
}

bool DeletePaperRows(db::LocalDb& db, const QString& 编号, QStringList& closedTests, JobProgress* progress,
                     QString* error) {
    closedTests.clear();
    db::Transaction tx(db);
    if (!tx.active()) return fail(error, db.lastError());
    // The drawn test questions taken from the paper, before the questions themselves go.
    if (db.exec(QStringLiteral("DELETE FROM 考题库 WHERE 发表号 IN (SELECT 发表号 FROM 总题库 WHERE 试卷号 = ?)"),
                {编号}) < 0)
        return fail(error, db.lastError());
    if (KvoQuestionStore::RemoveInPaper(db, 编号, progress) < 0)
        return fail(error, JobProgress::stopped(progress) ? DeleteStoppedText : db.lastError());
    if (db.exec(QStringLiteral("DELETE FROM 试卷库 WHERE 编号 = ?"), {编号}) < 0 ||
        KvoUserStore::ForgetPaper(db, 编号) < 0)
        return fail(error, db.lastError());
    // A drawn test left without questions is closed.
    QStringList closed;
    if (!KvoUserStore::CloseEmptiedTests(db, closed)) return fail(error, db.lastError());
    // Up to here a stop undoes it all; from here the deletion is written whole.
    if (progress && !progress->beginUnstoppable(DeleteCommitText)) return fail(error, DeleteStoppedText);
    const bool committed = tx.commit();
    if (progress) progress->endUnstoppable();
    if (!committed) return fail(error, db.lastError());
    closedTests = closed;
    return true;
}

void ForgetDeletedPaper(const QString& 编号, const QStringList& closedTests) {
    KvoMain::UserRecord& user = KvoMain::CurrentUser;
    if (user.试卷号 == 编号) user.试卷号.clear();
    if (KvoMain::CurrentPaper.编号 == 编号) KvoMain::ResetCurrentPaper();
    for (const QString& id : closedTests)
        if (id.compare(user.用户号, Qt::CaseInsensitive) == 0) {
            user.考题号.clear();
            user.已用分钟 = 0;
        }
}

bool DeletePaperWithQuestions(const QString& 编号, QString* error) {
    db::LocalDb db;
    if (!openLocal(db, error)) return false;
    QStringList closed;
    if (!DeletePaperRows(db, 编号, closed, nullptr, error)) return false;
    ForgetDeletedPaper(编号, closed);
    return true;
}

QString CodeColumn(int index) {
    static const QStringList columns = {QStringLiteral("位置"), QStringLiteral("阶段"), QStringLiteral("类别"),
                                        QStringLiteral("性质"), QStringLiteral("难度")};
    return index >= 1 && index <= columns.size() ? columns[index - 1] : QString();
}

int CopyCodeToQuestions(db::LocalDb& db, const QString& 编号, int index, const QString& code, JobProgress* progress,
                        QString* error) {
    const QString column = CodeColumn(index);
    if (column.isEmpty()) return fail(error, QStringLiteral("没有第 %1 项参数").arg(index)) ? 0 : -1;
    db::Transaction tx(db);
    if (!tx.active()) return fail(error, db.lastError()) ? 0 : -1;
    const qint64 n = KvoQuestionStore::SetCodeInPaper(db, 编号, column, code, progress);
    if (n < 0 || !tx.commit()) return fail(error, db.lastError()) ? 0 : -1;
    return static_cast<int>(n);
}

// ---- What the shared operations ask of the papers ----

db::Rows ChoiceRows(db::Db& db) {
    return db.query(QStringLiteral("SELECT 编号, 名称, 总题数 FROM 试卷库 ORDER BY 排序, 编号"));
}

namespace {

// One column of a paper's row as stored.
bool loadColumn(const QString& 编号, const QString& sql, db::Value& out, QString* error) {
    db::LocalDb db;
    if (!openLocal(db, error)) return false;
    const db::Rows r = db.query(sql, {编号});
    if (!r.ok()) return fail(error, r.error());
    if (r.empty()) return fail(error, QStringLiteral("没有编号为 %1 的试卷").arg(编号));
    out = r.scalar();
    return true;
}

}  // namespace

bool LoadOwner(const QString& 编号, db::Value& out, QString* error) {
    return loadColumn(编号, QStringLiteral("SELECT 用户号 FROM 试卷库 WHERE 编号 = ? LIMIT 1"), out, error);
}

bool LoadReviewDate(const QString& 编号, db::Value& out, QString* error) {
    return loadColumn(编号, QStringLiteral("SELECT 审核日期 FROM 试卷库 WHERE 编号 = ? LIMIT 1"), out, error);
}

namespace {
bool recountIn(db::Db& db, const QString& 编号, QString* error) {
    const db::Rows r = db.query(
        QStringLiteral("SELECT ") + countColumns() + QStringLiteral(" FROM 总题库 q WHERE q.试卷号 = ?"), {编号});
    if (!r.ok() || r.size() != 1) return fail(error, r.ok() ? QStringLiteral("试卷的题数没有数出来") : r.error());
    return db.exec(kUpdateCounts, countParams(r[0], 编号)) >= 0 || fail(error, db.lastError());
}

}  // namespace

bool Recount(db::Db& db, const QString& 编号, QString* error) {
    if (db.inTransaction()) return recountIn(db, 编号, error);
    db::Transaction tx(db);
    if (!tx.active()) return fail(error, db.lastError());
    if (!recountIn(db, 编号, error)) return false;
    return tx.commit() || fail(error, db.lastError());
}

namespace {

// A batch of the recount of every paper: at most this many papers, and no more questions than
// this by the counts stored (a paper alone may hold more). On the benchmarks' bank of 1,000,000
// questions (100 a paper) a batch reads its counts in some 30 ms and writes a batch of stale
// counts in some 10 ms: what another connection's write may wait.
constexpr int kRecountBatch = 500;
constexpr qint64 kRecountBatchQuestions = 50000;

std::mutex recountStepLock;
int recountBatchForTests = 0;
std::function<void(RecountStep)> recountStepHook;

// The papers numbered after ?1 up to ?2 (in 编号 order), each with the counts of its questions
// beside the counts stored (with the prefix 存): one range of the autoindex of 编号, with the
// questions of each paper read from the index 总题库_计数.
const QString& batchCountsSql() {
    static const QString sql = [] {
        QString stored;
        for (const QString& c : kCountNames) stored += QStringLiteral(", p.%1 AS 存%1").arg(c);
        return QStringLiteral("SELECT p.编号 AS 编号, ") + countColumns() + stored +
               QStringLiteral(" FROM 试卷库 p LEFT JOIN 总题库 q ON q.试卷号 = p.编号"
                              " WHERE p.编号 > ? AND p.编号 <= ? GROUP BY p.编号 ORDER BY p.编号");
    }();
    return sql;
}

// Whether a row of batchCountsSql stores other counts than its questions give (a Null count
// differs from every count, as in kUpdateCounts).
bool countsDiffer(const db::Row& r) {
    for (const QString& name : kCountNames) {
        const db::Value& stored = r[QStringLiteral("存") + name];
        if (stored.isNull() || stored.toLongLong() != r[name].toLongLong()) return true;
    }
    return false;
}

// Changes whenever another connection has committed a change to the file since the last call
// (SQLite's data_version); -1 on failure.
qint64 dataVersion(db::Db& db) {
    const db::Rows r = db.query(QStringLiteral("PRAGMA data_version"));
    return r.ok() && r.size() == 1 ? r.scalar().toLongLong(-1) : -1;
}

}  // namespace

bool RecountAll(db::Db& db, QString* error) {
    int papers = kRecountBatch;
    std::function<void(RecountStep)> step;
    {
        const std::lock_guard lock(recountStepLock);
        if (recountBatchForTests > 0) papers = recountBatchForTests;
        step = recountStepHook;
    }
    // A batch at a time, in 编号 order: its counts are read without the write lock (a read lets
    // every other connection write but for the moment of its commit), and only the papers whose
    // counts differ are written, under the lock, in one short transaction. So another
    // connection's write never waits for more than one batch, a stop keeps the batches written,
    // and a paper another connection changed after its batch was read is counted again under the
    // lock, as that change left it.
    auto* local = dynamic_cast<db::LocalDb*>(&db);
    QString after;  // the last paper of the batch before; "" leaves out the papers without a number
    for (;;) {
        // A stop (LocalDb::interrupt) that came between two statements ends the run here.
        if (local && local->interrupted()) return fail.on(db, error, RecountStoppedText);
        // The batch: the next papers up to the bound of questions their stored counts give.
        const db::Rows next =
            db.query(QStringLiteral("SELECT 编号, 总题数 FROM 试卷库 WHERE 编号 > ? ORDER BY 编号 LIMIT ?"),
                     {after, papers});
        if (!next.ok()) return fail.on(db, error, next.error());
        if (next.empty()) return true;
        std::size_t last = 0;
        for (qint64 questions = 0; last + 1 < next.size(); ++last) {
            questions += std::clamp<qint64>(next[last]["总题数"].toLongLong(), 0, kRecountBatchQuestions);
            if (questions >= kRecountBatchQuestions) break;
        }
        const QString upTo = next[last]["编号"].toString();
        const bool lastBatch = last + 1 == next.size() && next.size() < static_cast<std::size_t>(papers);

        const qint64 readVersion = dataVersion(db);
        const db::Rows r = db.query(batchCountsSql(), {after, upTo});
        if (!r.ok()) return fail.on(db, error, r.error());
        std::vector<const db::Row*> differing;
        for (const db::Row& row : r)
            if (countsDiffer(row)) differing.push_back(&row);
        if (step) step(RecountStep::Read);
        if (!differing.empty()) {
            db::Transaction tx(db);
            if (!tx.active()) return fail.on(db, error, db.lastError());
            // The counts read stand when nothing was committed since; otherwise each paper is
            // counted again under the lock.
            const bool unchanged = readVersion >= 0 && dataVersion(db) == readVersion;
            for (const db::Row* row : differing) {
                const QString number = (*row)["编号"].toString();
                if (!unchanged) {
                    if (!recountIn(db, number, error)) return false;
                } else if (db.exec(kUpdateCounts, countParams(*row, number)) < 0) {
                    return fail.on(db, error, db.lastError());
                }
            }
            if (!tx.commit()) return fail.on(db, error, db.lastError());
            // The next batch is read through the small page cache again (LocalDb::begin took
            // the large one for the write): a read of a large index is faster through it.
            if (local) local->setCacheKiB(db::LocalDb::kReadCacheKiB);
        }
        if (lastBatch) return true;
        after = upTo;
        if (step) step(RecountStep::Written);
    }
}

void SetRecountSteps(int papers, std::function<void(RecountStep)> step) {
    const std::lock_guard lock(recountStepLock);
    recountBatchForTests = papers;
    recountStepHook = std::move(step);
}

int CountOwnedBy(db::Db& db, const QString& userId, QString* error) {
    const db::Rows r = db.query(QStringLiteral("SELECT count(*) FROM 试卷库 WHERE 用户号 = ?"), {userId});
    if (!r.ok()) {
        fail(error, r.error());
        return -1;
    }
    return r.scalar().toInt(-1);
}

qint64 AssignOwner(db::Db& db, const QString& from, const QString& to) {
    return db.exec(QStringLiteral("UPDATE 试卷库 SET 用户号 = ? WHERE 用户号 = ?"), {to, from});
}

qint64 CountHandedOver(db::Db& db, const QString& from) {
    // The conditions of AssignOwner and RekeyNumbers (instr() compares exactly, no wildcard).
    const db::Rows r =
        db.query(QStringLiteral("SELECT count(*) FROM 试卷库 WHERE 用户号 = ? OR instr(编号, ?) = 1"), {from, from});
    return r.ok() ? r.scalar().toLongLong(-1) : -1;
}

qint64 RekeyNumbers(db::Db& db, const QString& from, const QString& to) {
    const qint64 n = KvoBiaoZhun::RekeyLeading(db, QStringLiteral("试卷库"), QStringLiteral("编号"), from, to);
    if (n < 0) return -1;
    if (KvoBiaoZhun::RekeyLeading(db, QStringLiteral("用户表"), QStringLiteral("试卷号"), from, to) < 0) return -1;
    return n;
}

// ---- The exchange's reads and writes of the papers ----

db::Rows LoadForUpload(db::Db& db, const QString& 编号) {
    return db.query(
        QStringLiteral(
            "SELECT 编号, 名称, 用户号, 父关联, 位置, 阶段, 类别, 性质, 难度, 备注, 位关联, 总题数, 修改否, 信誉度,"
            " 虚拟金, 上传数, 下载数 FROM 试卷库 WHERE 编号 = ?"),
        {编号});
}

db::Rows LoadHeldState(db::Db& db, const QString& 编号) {
    return db.query(QStringLiteral("SELECT 用户号, 审核日期 FROM 试卷库 WHERE 编号 = ? LIMIT 1"), {编号});
}

bool CountUploadAttempt(db::Db& db, const QString& 编号, QString* error) {
    return db.exec(QStringLiteral("UPDATE 试卷库 SET 上传数 = 上传数 + 1 WHERE 编号 = ?"), {编号}) == 1 ||
           fail(error, db.lastError());
}

db::Rows UploadList(db::Db& db, bool allPapers, const QString& userId) {
    QString sql = QStringLiteral(
        "SELECT 试卷库.排序 AS 排序, 试卷库.编号 AS 编号, 试卷库.名称 AS 名称, 试卷库.用户号 AS 用户号, 列位置.名称 AS 位置,"
        " 列阶段.名称 AS 阶段, 列类别.名称 AS 类别, 试卷库.难度 AS 难度, 试卷库.总题数 AS 总题数, 试卷库.知识题数 AS 知识题数,"
        " 试卷库.判断题数 AS 判断题数, 试卷库.单选题数 AS 单选题数, 试卷库.多选题数 AS 多选题数, 试卷库.填空题数 AS 填空题数,"
        " 试卷库.解答题数 AS 解答题数, 试卷库.未审题数 AS 未审题数, 试卷库.图片题数 AS 图片题数, 试卷库.信誉度 AS 信誉度"
        " FROM ((试卷库 LEFT JOIN 列类别 ON 试卷库.类别 = 列类别.编号) LEFT JOIN 列阶段 ON 试卷库.阶段 = 列阶段.编号)"
        " LEFT JOIN 列位置 ON 试卷库.位置 = 列位置.编号");
    db::Params params;
    if (!allPapers) {
        sql += QStringLiteral(" WHERE 试卷库.用户号 = ?");
        params.push_back(userId);
    }
    sql += QStringLiteral(" ORDER BY 试卷库.排序, 试卷库.编号");
    return db.query(sql, params);
}

namespace {
db::Clause othersOf(const QString& userId) {
    return {QStringLiteral("WHERE ( 用户号 <> ? AND 用户号 <> ? )"), {KvoMain::StandaloneUserId, userId}};
}
}  // namespace

int CountOthers(db::Db& db, const QString& userId) { return Count(db, othersOf(userId)); }

const QStringList& DownloadColumns() {
    // What the editor writes but 排序, the counters of this copy and its dates; and the key.
    static const QStringList columns = [] {
        QStringList c{QStringLiteral("编号")};
        for (const QString& w : kWritten)
            if (!QStringList{QStringLiteral("排序"), QStringLiteral("上传数"), QStringLiteral("下载数"),
                             QStringLiteral("新建日期"), QStringLiteral("修改日期")}
                     .contains(w))
                c << w;
        return c;
    }();
    return columns;
}

bool SaveDownloaded(db::Db& db, const QString& 编号, const db::Params& values, bool& added, QString* error) {
    const db::Rows there = db.query(QStringLiteral("SELECT 1 FROM 试卷库 WHERE 编号 = ?"), {编号});
    if (!there.ok()) return fail(error, there.error());
    added = there.empty();
    db::Params p = values;
    if (added) {
        const QStringList marks(DownloadColumns().size(), QStringLiteral("?"));
        p.insert(p.begin(), db::Value(0));
        if (db.exec(
                QStringLiteral("INSERT INTO 试卷库 (排序, %1, 上传数, 下载数, 新建日期, 修改日期, 总分钟数, 总得分数)"
                               " VALUES (?, %2, 0, 0, date('now'), date('now'), 0, 0)")
                    .arg(DownloadColumns().join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                p) != 1)
            return fail(error, db.lastError());
    } else {
        QStringList sets;
        for (const QString& c : DownloadColumns()) sets << c + QStringLiteral(" = ?");
        p.push_back(编号);
        if (db.exec(QStringLiteral("UPDATE 试卷库 SET %1 WHERE 编号 = ?").arg(sets.join(QLatin1Char(','))), p) != 1)
            return fail(error, db.lastError());
    }
    return true;
}

// ---- Queries and counts the other modules ask for ----

db::Clause WithNumberPrefix(const QString& stem) {
    // Exact prefix test: a LIKE pattern would let "%" or "_" in a user id match other ids.
    return {QStringLiteral("SELECT 编号 FROM 试卷库 WHERE substr(编号, 1, length(?)) = ?"), {stem, stem}};
}

db::Clause WithNumber(const QString& 编号) {
    return {QStringLiteral("SELECT 编号 FROM 试卷库 WHERE 编号 = ?"), {编号}};
}

int Count(db::Db& db, const db::Clause& condition, QString* error) {
    const db::Rows r =
        db.query(QStringLiteral("SELECT count(*) FROM 试卷库") + db::WhereText(condition), condition.params);
    if (!r.ok()) fail.on(db, error, r.error());
    return r.ok() && r.size() == 1 ? r.scalar().toInt(-1) : -1;
}

}  // namespace KvoPaperStore
