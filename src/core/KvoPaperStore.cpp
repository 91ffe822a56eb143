#include "core/KvoPaperStore.h"

#include "core/KvoBiaoZhun.h"
#include "core/KvoLocal.h"
#include "core/db/LocalDb.h"

namespace KvoPaperStore {

namespace {

// The columns the editor writes, in the order of the values paperValues gives.
const QStringList kWritten = {
    QStringLiteral("排序"),     QStringLiteral("名称"),     QStringLiteral("用户号"),   QStringLiteral("父关联"),
    QStringLiteral("位置"),     QStringLiteral("阶段"),     QStringLiteral("类别"),     QStringLiteral("性质"),
    QStringLiteral("难度"),     QStringLiteral("备注"),     QStringLiteral("位关联"),   QStringLiteral("总题数"),
    QStringLiteral("知识题数"), QStringLiteral("判断题数"), QStringLiteral("单选题数"), QStringLiteral("多选题数"),
    QStringLiteral("填空题数"), QStringLiteral("解答题数"), QStringLiteral("未审题数"), QStringLiteral("图片题数"),
    QStringLiteral("修改否"),   QStringLiteral("信誉度"),   QStringLiteral("虚拟金"),   QStringLiteral("上传数"),
    QStringLiteral("下载数"),   QStringLiteral("新建日期"), QStringLiteral("修改日期"), QStringLiteral("审核员"),
    QStringLiteral("审核日期")};

db::Value dateValue(const QDate& d) {
    return d.isValid() ? db::Value(d.toString(QStringLiteral("yyyy-MM-dd"))) : db::Value();
}

db::Params paperValues(const PaperRecord& p) {
    return {p.排序,      p.名称,      p.用户号,    p.父关联,    p.位置,     p.阶段,
            p.类别,      p.性质,      p.难度,      p.备注,      p.位关联,   p.总题数,
            p.知识题数,  p.判断题数,  p.单选题数,  p.多选题数,  p.填空题数, p.解答题数,
            p.未审题数,  p.图片题数,  p.修改否,    p.信誉度,    p.虚拟金,   p.上传数,
            p.下载数,    dateValue(p.新建日期), dateValue(p.修改日期), p.审核员, dateValue(p.审核日期)};
}

bool fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

// Opens the local file; false with the reason when it cannot be opened.
bool openLocal(db::LocalDb& db, QString* error) {
    db = KvoBiaoZhun::OpenLocal();
    return db.isOpen() || fail(error, db.lastError().isEmpty() ? QStringLiteral("无法打开本地数据库") : db.lastError());
}

}  // namespace

bool ListNumbers(QStringList& out, QString* error) {
    out.clear();
    db::LocalDb db;
    if (!openLocal(db, error)) return false;
    const db::Rows r = db.query(QStringLiteral("SELECT 编号 FROM 试卷库 ORDER BY 排序, 编号"));
    if (!r.ok()) return fail(error, r.error());
    out.reserve(static_cast<qsizetype>(r.size()));
    for (const db::Row& row : r) out << row[0].toString();
    return true;
}

bool Load(const QString& 编号, PaperRecord& out, QString* error) {
    db::LocalDb db;
    if (!openLocal(db, error)) return false;
    const db::Rows r = db.query(QStringLiteral("SELECT * FROM 试卷库 WHERE 编号 = ? LIMIT 1"), {编号});
    if (!r.ok()) return fail(error, r.error());
    if (r.empty()) return fail(error, QStringLiteral("没有编号为 %1 的试卷").arg(编号));
    out = KvoLocal::PaperFromRow(r[0]);
    return true;
}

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
        const qint64 n =
            db.exec(QStringLiteral("UPDATE 试卷库 SET %1 = ? WHERE 编号 = ?").arg(kWritten.join(u" = ?, ")), values);
        if (n < 0) return fail(error, db.lastError());
        if (n == 0) return fail(error, QStringLiteral("没有编号为 %1 的试卷").arg(p.编号));
    }
    return tx.commit() || fail(error, db.lastError());
}

bool DeletePaperWithQuestions(const QString& 编号, QString* error) {
    db::LocalDb db;
    if (!openLocal(db, error)) return false;
    db::Transaction tx(db);
    if (!tx.active()) return fail(error, db.lastError());
    // The drawn test questions taken from the paper, before the questions themselves go.
    const QString steps[] = {
        QStringLiteral("DELETE FROM 考题库 WHERE 发表号 IN (SELECT 发表号 FROM 总题库 WHERE 试卷号 = ?)"),
        QStringLiteral("DELETE FROM 总题库 WHERE 试卷号 = ?"),
        QStringLiteral("DELETE FROM 试卷库 WHERE 编号 = ?"),
        QStringLiteral("UPDATE 用户表 SET 试卷号 = '' WHERE 试卷号 = ?"),
    };
    for (const QString& sql : steps)
        if (db.exec(sql, {编号}) < 0) return fail(error, db.lastError());
    // A drawn test left without questions is closed.
    const QString emptied = QStringLiteral(
        " WHERE 考题号 > '' AND NOT EXISTS (SELECT 1 FROM 考题库 k WHERE k.考试人 = 用户表.用户号)");
    const db::Rows closed = db.query(QStringLiteral("SELECT 用户号 FROM 用户表") + emptied);
    if (!closed.ok()) return fail(error, closed.error());
    if (db.exec(QStringLiteral("UPDATE 用户表 SET 考题号 = '', 已用分钟 = 0") + emptied) < 0)
        return fail(error, db.lastError());
    if (!tx.commit()) return fail(error, db.lastError());

    // The records in memory follow what was committed.
    KvoMain::UserRecord& user = KvoMain::CurrentUser;
    if (user.试卷号 == 编号) user.试卷号.clear();
    if (KvoMain::CurrentPaper.编号 == 编号) KvoMain::ResetCurrentPaper();
    for (const db::Row& row : closed)
        if (row[0].toString().compare(user.用户号, Qt::CaseInsensitive) == 0) {
            user.考题号.clear();
            user.已用分钟 = 0;
        }
    return true;
}

QString CodeColumn(int index) {
    static const QStringList columns = {QStringLiteral("位置"), QStringLiteral("阶段"), QStringLiteral("类别"),
                                        QStringLiteral("性质"), QStringLiteral("难度")};
    return index >= 1 && index <= columns.size() ? columns[index - 1] : QString();
}

int CopyCodeToQuestions(const QString& 编号, int index, const QString& code, QString* error) {
    const QString column = CodeColumn(index);
    if (column.isEmpty()) return fail(error, QStringLiteral("没有第 %1 项参数").arg(index)) ? 0 : -1;
    db::LocalDb db;
    if (!openLocal(db, error)) return -1;
    const qint64 n = db.exec(QStringLiteral("UPDATE 总题库 SET %1 = ? WHERE 试卷号 = ?").arg(column), {code, 编号});
    if (n < 0) return fail(error, db.lastError()) ? 0 : -1;
    return static_cast<int>(n);
}

}  // namespace KvoPaperStore
