// The scratch table 导出库, which only the export uses: every statement on it is here. Each
// export empties it and fills it with copies of the chosen questions' rows (用户号, 位置, 阶段,
// 类别, 性质, 难度, 试卷号, 排序, 发表号, 得分数, 虚拟金, 随机数); the rows stay until the next export.
#pragma once

#include "core/db/Clause.h"
#include "core/db/Db.h"
#include "core/db/Value.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class LocalDb;
}

namespace KvoDaoRuChu {

// 导出库 emptied of its rows with a number; on failure "导出试题时，清理本地数据库出现异常！".
bool ClearExportTable(db::Db& db, QString* error = nullptr);
// The chosen questions copied into it (at most count, in the selection's order; selection is a
// where part and an order of 总题库); on failure "导出试题，设置本地数据库的导出数据时，出现异常！".
bool FillExportTable(db::Db& db, const db::Clause& selection, int count, QString* error = nullptr);

// The messages of the two operations, for a run that tells them once its transaction has ended.
extern const QString ClearFailure;
extern const QString CopyFailure;

// 导出库 emptied and filled for one run, on the run's connection, in its transaction, with the
// same rows (and rowids) as ClearExportTable and FillExportTable give, and the chosen questions'
// numbers in the order the run reads them.
// In paper order the questions are chosen from the paper's two indexes (试卷号, 排序, 发表号 and
// 性质) without reading their rows, which take about as long to read as the export's own read of
// them. The choice and the read order are worked out in memory from one walk of each index, so
// that the pool can start reading before 导出库 is touched: it is emptied and gets those four
// columns of each row while the pool reads (put), and the others (CopiedOnRead) as each chosen
// question is read for the file, so that each row is read once. A random choice orders by
// 随机数, which only the rows hold: it copies every column at once and reads 导出库 back in its
// order.
class ExportTable {
public:
    ExportTable(db::LocalDb& db, bool byKeys) : m_db(db), m_byKeys(byKeys) {}

    // The columns of a chosen question that a choice in paper order leaves to the read of the
    // question for the file (KvoQuestionStore::ReadForExport's extra columns), in this order.
    static const QStringList& CopiedOnRead();

    // The questions chosen: a random choice empties 导出库 as ClearExportTable does and fills it
    // with both groups in fill order; a choice in paper order leaves 导出库 to put(). False, with
    // the message of the table operation that failed in message (the caller tells it once the
    // transaction has ended).
    bool fill(const QString& paper, int single, int other, QString& message);
    // The numbers of the chosen questions as stored, in the order the run reads them. Those whose
    // number is blank are not read, as the read of 导出库 skips them. False when 导出库 cannot be
    // read.
    bool readOrder(int count, QStringList& numbers);
    // In paper order: 导出库 emptied as ClearExportTable does, and the chosen rows put into it
    // with the four columns of the paper's indexes, in fill order (the random fill has done both
    // already). False, with the message of the table operation that failed in message.
    bool put(QString& message);
    // The row of 导出库 of the question read at position (from 0), read as row (its extra columns
    // CopiedOnRead from KvoQuestionStore::ExportLayoutColumns on), or read under another number
    // (row null): the columns it still lacks. False on failure.
    bool complete(int position, const std::vector<db::Value>* row);
    // Every row of the run not completed yet (none, unless the run ends early or a question has
    // an empty number), from its question.
    bool completeTheRest();

private:
    // What the paper's indexes hold of one of its questions.
    struct Key {
        db::Value order, number, type;
    };
    // A question of a group: its key, its place among the paper's distinct 排序 values, abs(性质)
    // (a whole number or not, as the engine gives it), and its place in fill order (from 1).
    struct Chosen {
        int key;
        int block;
        bool integer;
        qint64 whole;
        double real;
        qint64 place;
    };
    bool choose(const QString& paper, int single, int other);
    bool completeFromQuestion(qint64 rowid);

    db::LocalDb& m_db;
    const bool m_byKeys;
    // The rows of this run come after this rowid; each row's rowid is m_base and its place.
    qint64 m_base = 0;
    QString m_paper;                // the paper's number
    std::vector<Key> m_keys;        // the paper's questions in the walk's order
    std::vector<Chosen> m_read;     // the chosen ones in read order
    std::vector<qint64> m_places;   // in paper order, the place of each question read, in read order
    std::vector<bool> m_completed;  // by place (from 1): whether the row is completed
    size_t m_completedCount = 0;
};

}  // namespace KvoDaoRuChu
