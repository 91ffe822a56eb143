#include "core/KvoStudyRange.h"

#include "core/KvoBiaoZhun.h"
#include "core/KvoLocal.h"
#include "core/KvoPaperStore.h"
#include "core/KvoQuestionStore.h"

namespace KvoStudyRange {

bool CountRange(const db::Clause& filter, Counts& out, bool withPapers) {
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    if (!db.isOpen()) return false;
    const db::Clause pictures = KvoLocal::AndCondition(filter, KvoLocal::PictureCondition());
    Counts c;
    c.papers = withPapers ? KvoPaperStore::Count(db, filter) : 0;
    c.questions = KvoQuestionStore::Count(db, filter);
    c.pictures = KvoQuestionStore::Count(db, pictures);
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
