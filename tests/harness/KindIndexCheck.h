// What is wrong with a file's kind index of the bank (抽题类, 抽题表) against 总题库: the empty
// text when every question is there once with its kind and the columns a draw copies, and
// each kind's questions hold its places 1 to its count without a gap.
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
        {"index rows that differ from their question, or have none or no kind",
         "SELECT count(*) FROM 抽题表 AS t LEFT JOIN 总题库 AS q ON q.发表号 = t.发表号"
         " LEFT JOIN 抽题类 AS c ON c.号 = t.位 >> 32 WHERE q.发表号 IS NULL OR c.号 IS NULL"
         " OR coalesce(q.性质, '') <> c.性质 OR q.答案 IS NOT t.答案 OR q.答题秒数 IS NOT t.答题秒数"
         " OR q.得分数 IS NOT t.得分数 OR q.随机数 IS NOT t.随机数"},
        {"kinds whose places are not 1 to their count",
         "SELECT count(*) FROM 抽题类 AS c WHERE (SELECT count(*) FROM 抽题表 WHERE 位 >> 32 = c.号) NOT IN"
         " (0, (SELECT max(位) FROM 抽题表 WHERE 位 >> 32 = c.号) - c.号 * 4294967296)"
         " OR (SELECT min(位) FROM 抽题表 WHERE 位 >> 32 = c.号) <> c.号 * 4294967296 + 1"},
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
