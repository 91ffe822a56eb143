// What is wrong with a file's kind index of the bank (抽题表) against 总题库: the empty text
// when every question is there once with its kind and the columns a draw copies, and each
// kind's questions are numbered 1 to n without a gap.
#pragma once

#include "core/db/LocalDb.h"

#include <QString>

inline QString KindIndexFault(db::LocalDb& db) {
    const struct {
        const char* fault;
        const char* count;
    } checks[] = {
        {"questions missing from the index",
         "SELECT count(*) FROM 总题库 AS q WHERE NOT EXISTS (SELECT 1 FROM 抽题表 AS t WHERE t.发表号 = q.发表号)"},
        {"index rows that differ from their question or have none",
         "SELECT count(*) FROM 抽题表 AS t LEFT JOIN 总题库 AS q ON q.发表号 = t.发表号 WHERE q.发表号 IS NULL"
         " OR coalesce(q.性质, '') <> t.性质 OR q.答案 IS NOT t.答案 OR q.答题秒数 IS NOT t.答题秒数"
         " OR q.得分数 IS NOT t.得分数 OR q.随机数 IS NOT t.随机数"},
        {"kinds not numbered 1 to n",
         "SELECT count(*) FROM (SELECT 性质 FROM 抽题表 GROUP BY 性质"
         " HAVING min(序号) <> 1 OR max(序号) <> count(*) OR count(DISTINCT 序号) <> count(*))"},
    };
    QString faults;
    for (const auto& c : checks) {
        const db::Rows r = db.query(QString::fromUtf8(c.count));
        if (!r.ok()) return QStringLiteral("cannot read the index: ") + r.error();
        if (r.scalar().toInt() != 0)
            faults += QString::fromUtf8(c.fault) + QStringLiteral(" (%1); ").arg(r.scalar().toInt());
    }
    return faults;
}
