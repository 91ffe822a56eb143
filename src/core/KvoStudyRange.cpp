#include "core/KvoStudyRange.h"

#include "core/KvoBiaoZhun.h"
#include "core/KvoLocal.h"

namespace KvoStudyRange {

bool CountRange(const db::Clause& filter, Counts& out, bool withPapers) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return false;
    const db::Clause pictures = KvoLocal::AndCondition(filter, KvoLocal::PictureCondition());
    auto count = [&db](const char* table, const db::Clause& c) {
        const QString sql = QStringLiteral("SELECT count(*) FROM ") + QString::fromUtf8(table) + KvoLocal::WhereText(c);
        const db::Rows r = db.query(sql, c.params);
        return r.ok() && r.size() == 1 ? r.scalar().toInt(-1) : -1;
    };
    Counts c;
    c.papers = withPapers ? count("试卷库", filter) : 0;
    c.questions = count("总题库", filter);
    c.pictures = count("总题库", pictures);
    if (c.papers < 0 || c.questions < 0 || c.pictures < 0) return false;
    out = c;
    return true;
}

QStringList PaperChoices() {
    KvoLocal::LoadPaperList();
    const KvoLocal::PaperListTable& list = KvoLocal::PaperList;
    QStringList rows{QStringLiteral(" -").repeated(20)};
    for (int i = 1; i <= list.count; ++i)
        rows << QStringLiteral("%1道 - ").arg(list.总题数.value(i), 3, 10, QLatin1Char('0')) + list.名称.value(i);
    return rows;
}

}  // namespace KvoStudyRange
