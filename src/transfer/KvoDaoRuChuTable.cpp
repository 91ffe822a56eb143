#include "transfer/KvoDaoRuChuTable.h"

#include "core/KvoQuestionStore.h"
#include "core/Prompts.h"
#include "core/StoreLog.h"
#include "core/db/LocalDb.h"

#include <QHash>

#include <algorithm>
#include <iterator>

namespace KvoDaoRuChu {

const QString ClearFailure = QStringLiteral("导出试题时，清理本地数据库出现异常！");
const QString CopyFailure = QStringLiteral("导出试题，设置本地数据库的导出数据时，出现异常！");

namespace {

// Every failure's reason goes to the caller and to the failure log.
void setError(QString* error, const QString& text) { StoreLog::Fail("KvoDaoRuChu", error, text); }

// The columns 导出库 copies from 总题库.
const QString kExportColumns = QStringLiteral(" 用户号,位置,阶段,类别,性质,难度,试卷号,排序,发表号,得分数,虚拟金,随机数 ");

// ClearExportTable's statement, without its message. When it would keep no row, the whole
// table is emptied in one step instead of row by row: the same rows remain (none), and the next
// rowid is the same.
bool clearExportRows(db::Db& db, QString* error) {
    const db::Rows kept = db.query(QStringLiteral("SELECT 1 FROM 导出库 WHERE NOT ifnull(发表号 > '', 0) LIMIT 1"));
    if (kept.ok() && kept.size() == 0 && db.exec(QStringLiteral("DELETE FROM 导出库")) >= 0) return true;
    if (db.exec(QStringLiteral("DELETE FROM 导出库 WHERE 发表号 > ''")) >= 0) return true;
    setError(error, db.lastError());
    return false;
}

// An insert into 导出库 of the rows that selection chooses of 总题库 (at most count); the rows
// added, or -1 (without a message) when they cannot be copied.
qint64 fillExportRows(db::Db& db, const db::Clause& selection, int count, QString* error) {
    const db::Clause select = KvoQuestionStore::SelectFor(kExportColumns, selection);
    db::Params params = select.params;
    params.push_back(std::max(count, 0));
    const qint64 n = db.exec(QStringLiteral("INSERT INTO 导出库 (") + kExportColumns + QStringLiteral(") ") +
                                 select.text + QStringLiteral(" LIMIT ?"),
                             params);
    if (n >= 0) return n;
    setError(error, db.lastError());
    return -1;
}

// The update of one row of 导出库 (by rowid, the last parameter) that sets each column of
// CopiedOnRead to value(column).
QString setCopied(QString (*value)(const QString& column)) {
    QStringList sets;
    for (const QString& c : ExportTable::CopiedOnRead()) sets << c + QStringLiteral(" = ") + value(c);
    return QStringLiteral("UPDATE 导出库 SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE rowid = ?");
}

// 发表号 > '' as the engine compares: a text that is not empty, or bytes.
bool aboveBlank(const db::Value& v) {
    return (v.type() == db::Value::Type::Text && !v.toString().isEmpty()) || v.type() == db::Value::Type::Bytes;
}

// Two values of 排序 next to each other in its index that the engine holds equal.
bool sameOrder(const db::Value& a, const db::Value& b) {
    using T = db::Value::Type;
    const bool numA = a.type() == T::Integer || a.type() == T::Real;
    const bool numB = b.type() == T::Integer || b.type() == T::Real;
    if (numA && numB && a.type() != b.type()) return a.toDouble() == b.toDouble();
    return a == b;
}

}  // namespace

bool ClearExportTable(db::Db& db, QString* error) {
    if (clearExportRows(db, error)) return true;
    Prompts::message(ClearFailure);
    return false;
}

bool FillExportTable(db::Db& db, const db::Clause& selection, int count, QString* error) {
    if (fillExportRows(db, selection, count, error) >= 0) return true;
    Prompts::message(CopyFailure);
    return false;
}

const QStringList& ExportTable::CopiedOnRead() {
    static const QStringList columns = {QStringLiteral("用户号"), QStringLiteral("位置"),  QStringLiteral("阶段"),
                                        QStringLiteral("类别"),   QStringLiteral("难度"),  QStringLiteral("得分数"),
                                        QStringLiteral("虚拟金"), QStringLiteral("随机数")};
    return columns;
}

bool ExportTable::fill(const QString& paper, int single, int other, QString& message) {
    message = CopyFailure;
    if (m_byKeys) {
        if (!choose(paper, single, other)) {
            setError(nullptr, m_db.lastError());
            return false;
        }
        message.clear();
        return true;
    }
    if (!clearExportRows(m_db, nullptr)) {
        message = ClearFailure;
        return false;
    }
    const QString order = QStringLiteral(" ORDER BY 随机数 ASC, abs(性质) ASC ");
    const auto group = [&](const QString& where, int count) {
        return fillExportRows(m_db, {where + order, {paper}}, count, nullptr) >= 0;
    };
    if (!group(QStringLiteral("WHERE ( 试卷号 = ? AND abs(性质) > 0 AND abs(性质) < 8 ) "), single) ||
        !group(QStringLiteral("WHERE ( 试卷号 = ? AND abs(性质) > 7 ) "), other))
        return false;
    message.clear();
    return true;
}

bool ExportTable::readOrder(int count, QStringList& numbers) {
    if (!m_byKeys) {
        return m_db.queryEach(QStringLiteral("SELECT 发表号 FROM 导出库 WHERE ( 发表号 > '' ) ") +
                                  QStringLiteral(" ORDER BY abs(性质) ASC, 随机数 ASC  LIMIT ?"),
                              {count}, [&](std::vector<db::Value>& row) {
                                  numbers << row[0].toString();
                                  return true;
                              });
    }
    for (const Chosen& c : m_read) {
        if (!aboveBlank(m_keys[size_t(c.key)].number)) continue;
        m_places.push_back(c.place);
        numbers << m_keys[size_t(c.key)].number.toString();
    }
    return true;
}

bool ExportTable::put(QString& message) {
    if (!m_byKeys) return true;
    if (!clearExportRows(m_db, nullptr)) {
        message = ClearFailure;
        return false;
    }
    message = CopyFailure;
    // The rows added come after the last one kept.
    const db::Rows last = m_db.query(QStringLiteral("SELECT ifnull(max(rowid), 0) FROM 导出库"));
    m_base = last.ok() ? last.scalar().toLongLong(-1) : -1;
    if (m_base < 0) return false;
    static const QString insert =
        QStringLiteral("INSERT INTO 导出库 (rowid, 试卷号, 排序, 发表号, 性质) VALUES (?, ?, ?, ?, ?)");
    std::vector<Chosen> rows(m_read);
    std::sort(rows.begin(), rows.end(), [](const Chosen& a, const Chosen& b) { return a.place < b.place; });
    for (const Chosen& c : rows) {
        const Key& k = m_keys[size_t(c.key)];
        if (m_db.exec(insert, {m_base + c.place, m_paper, k.order, k.number, k.type}) < 0) return false;
    }
    message.clear();
    return true;
}

bool ExportTable::complete(int position, const std::vector<db::Value>* row) {
    if (!m_byKeys) return true;
    const qint64 place = m_places[size_t(position)];
    if (row) {
        static const QString set = setCopied([](const QString&) { return QStringLiteral("?"); });
        const auto from = row->begin() + KvoQuestionStore::ExportLayoutColumns;
        db::Params values(from, from + CopiedOnRead().size());
        values.push_back(m_base + place);
        if (m_db.exec(set, values) < 0) return false;
    } else if (!completeFromQuestion(m_base + place)) {
        return false;
    }
    if (m_completed.empty()) m_completed.assign(m_read.size() + 1, false);
    m_completed[size_t(place)] = true;
    ++m_completedCount;
    return true;
}

bool ExportTable::completeTheRest() {
    if (!m_byKeys || m_completedCount == m_read.size()) return true;
    for (const Chosen& c : m_read)
        if ((m_completed.empty() || !m_completed[size_t(c.place)]) && !completeFromQuestion(m_base + c.place))
            return false;
    return true;
}

// The two groups as FillExportTable's statements choose them: the paper's questions walked in
// the order of 总题库_试卷号 (排序, then 发表号), each group ordered by 排序 and abs(性质)
// (questions of equal order keep the walk's order), its first single (other) questions; then
// all of them in the order of the read of 导出库 (by 排序 and abs(性质), equal ones by rowid).
bool ExportTable::choose(const QString& paper, int single, int other) {
    // Every question found has this very 试卷号: the column holds texts, compared byte by byte.
    m_paper = paper;
    QHash<qint64, int> byRowid;
    std::vector<int> blocks;  // each question's place among the paper's distinct 排序 values
    bool ok = KvoQuestionStore::WalkPaperInOrder(m_db, paper, [&](std::vector<db::Value>& r) {
        blocks.push_back(m_keys.empty() ? 0 : blocks.back() + !sameOrder(m_keys.back().order, r[1]));
        byRowid.insert(r[0].toLongLong(), int(m_keys.size()));
        m_keys.push_back({std::move(r[1]), std::move(r[2]), {}});
        return true;
    });
    // The type from the index that holds it, and abs(性质) as the engine works it out.
    std::vector<Chosen> singles, others;
    bool matched = true;
    ok = ok && KvoQuestionStore::WalkPaperTypes(m_db, paper, [&](std::vector<db::Value>& r) {
        const auto at = byRowid.constFind(r[0].toLongLong());
        if (at == byRowid.constEnd()) return matched = false;
        m_keys[size_t(*at)].type = std::move(r[1]);
        // abs(性质) > 0 AND abs(性质) < 8, and abs(性质) > 7, as the engine compares numbers;
        // Null is in neither group.
        const db::Value& v = r[2];
        if (v.type() != db::Value::Type::Integer && v.type() != db::Value::Type::Real) return true;
        const Chosen c{*at, blocks[size_t(*at)], v.type() == db::Value::Type::Integer, v.toLongLong(), v.toDouble(), 0};
        const bool integer = c.integer;
        if (integer ? c.whole > 0 && c.whole < 8 : c.real > 0 && c.real < 8) singles.push_back(c);
        if (integer ? c.whole > 7 : c.real > 7) others.push_back(c);
        return true;
    });
    if (!ok || !matched) return false;
    // The second walk gives a group in the order of another index: back to the first walk's.
    const auto walk = [](const Chosen& a, const Chosen& b) { return a.key < b.key; };
    const auto before = [](const Chosen& a, const Chosen& b) {
        if (a.block != b.block) return a.block < b.block;
        return a.integer && b.integer ? a.whole < b.whole : a.real < b.real;
    };
    const auto order = [&](std::vector<Chosen>& g, int count, qint64 first) {
        std::sort(g.begin(), g.end(), walk);
        if (!std::is_sorted(g.begin(), g.end(), before)) std::stable_sort(g.begin(), g.end(), before);
        g.resize(std::min(g.size(), size_t(std::max(count, 0))));
        for (size_t i = 0; i < g.size(); ++i) g[i].place = first + qint64(i);
    };
    order(singles, single, 1);
    order(others, other, 1 + qint64(singles.size()));
    // Equal ones: the single-choice group's first, as its rows come first in 导出库.
    m_read.reserve(singles.size() + others.size());
    std::merge(singles.begin(), singles.end(), others.begin(), others.end(), std::back_inserter(m_read), before);
    return true;
}

// The question a row was copied from has its number (unique in 总题库).
bool ExportTable::completeFromQuestion(qint64 rowid) {
    static const QString set = setCopied([](const QString& c) {
        return QStringLiteral("(SELECT t.") + c + QStringLiteral(" FROM 总题库 t WHERE t.发表号 = 导出库.发表号)");
    });
    return m_db.exec(set, {rowid}) >= 0;
}

}  // namespace KvoDaoRuChu
