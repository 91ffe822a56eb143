#include "exams/KvoRemoteExamSheet.h"

#include "core/KvoBiaoZhun.h"
#include "core/KvoMain.h"
#include "core/KvoModImage.h"
#include "core/RemoteResults.h"
#include "core/StoreLog.h"
#include "core/db/RemoteDb.h"

#include <QDir>

namespace KvoRemoteExamSheet {

namespace {

// A server timestamp ("yyyy-mm-dd hh:mm:ss").
QDateTime stamp(const db::Value& v) {
    return QDateTime::fromString(v.toString().replace(QLatin1Char(' '), QLatin1Char('T')), Qt::ISODate);
}

constexpr StoreLog::Reporter fail("KvoRemoteExamSheet");

}  // namespace

bool Load(const QString& token, QVector<ExamSheetRow>& rows, QString* error) {
    rows.clear();
    db::RemoteDb db(KvoBiaoZhun::RemoteConnectionString);
    if (!db.isOpen()) return fail.remote(error, db.lastError(), QString());
    const db::Rows r = db.query(
        QStringLiteral(
            "SELECT 主键, 考类, 顺序号, 发表号, 考试人, 考试回答, 考试得分, 考试时间, 标记人, 附加, 用户号, 表情号, "
            "信誉度, 位置, 阶段, 类别, 性质, 难度, 试卷号, 问题, 答题秒数, 选A, 选B, 选C, 选D, 选E, 图片, 答案, "
            "解答, 图片2, 虚拟金, 得分数 FROM zv_exam_sheet(?)"),
        {token});
    if (!r.ok()) return fail.remote(error, r.error(), db.lastSqlState());
    for (const db::Row& row : r) {
        ExamSheetRow s;
        ExamQuestion& e = s.exam;
        e.主键 = row["主键"].toLongLong();
        e.考类 = row["考类"].toString();
        e.顺序号 = row["顺序号"].toInt();
        e.发表号 = row["发表号"].toString();
        e.考试人 = row["考试人"].toString();
        e.考试回答 = row["考试回答"].toString();
        e.考试得分 = static_cast<float>(row["考试得分"].toDouble());
        e.考试时间 = stamp(row["考试时间"]);
        e.标记人 = row["标记人"].toString();
        e.附加 = row["附加"].toString();
        e.性质 = row["性质"].toString();
        e.正确答案 = row["答案"].toString();
        e.答题秒数 = row["答题秒数"].toInt();
        e.得分数 = static_cast<float>(row["得分数"].toDouble());
        QuestionRecord& q = s.question;
        q.发表号 = e.发表号;
        q.用户号 = row["用户号"].toString();
        q.表情号 = row["表情号"].toInt();
        q.信誉度 = row["信誉度"].toInt();
        q.位置 = row["位置"].toString();
        q.阶段 = row["阶段"].toString();
        q.类别 = row["类别"].toString();
        q.性质 = e.性质;
        q.难度 = row["难度"].toString();
        q.试卷号 = row["试卷号"].toString();
        q.问题 = row["问题"].toString();
        q.答题秒数 = e.答题秒数;
        for (int i = 0; i < 5; ++i) q.choice(i) = row[QStringLiteral("选") + QChar(u'A' + i)].toString();
        q.图片 = row["图片"].toString();
        q.答案 = e.正确答案;
        q.解答 = row["解答"].toString();
        q.图片2 = row["图片2"].toString();
        q.虚拟金 = row["虚拟金"].toInt();
        q.得分数 = e.得分数;
        rows.append(s);
    }
    return true;
}

AnswerResult StoreAnswer(const QString& token, ExamAnswer& answer, QString* error) {
    db::RemoteDb db(KvoBiaoZhun::RemoteConnectionString);
    const db::Rows r = db.isOpen() ? db.query(QStringLiteral("SELECT 结果, 考试时间 FROM zv_exam_answer(?, ?, ?)"),
                                              {token, answer.主键, answer.考试回答})
                                   : db::Rows::failure(db.lastError());
    if (!r.ok() || r.size() != 1) {
        fail.remote(error, r.ok() ? QStringLiteral("服务器没有回答。") : r.error(), db.lastSqlState());
        return AnswerResult::Failed;
    }
    switch (r[0].at(0).toInt()) {
    case RemoteResults::ExamAnswer::Stored:
        // The points stay on the server until the hand-in.
        answer.考试得分 = 0;
        answer.考试时间 = stamp(r[0].at(1));
        return AnswerResult::Stored;
    case RemoteResults::ExamAnswer::TimeUsedUp: fail(error, TimeUsedUpText); return AnswerResult::TimeUsedUp;
    case RemoteResults::ExamAnswer::HandedIn: fail(error, HandedInText); return AnswerResult::HandedIn;
    default: fail(error, QStringLiteral("服务器的回答无法识别。")); return AnswerResult::Failed;
    }
}

QString ExtractPicture(const QString& token, const ExamSheetRow& row, int slot) {
    const QuestionRecord& question = row.question;
    const QString format = (slot == KvoModImage::AnswerPicture ? question.图片2 : question.图片).trimmed();
    if (format.isEmpty()) return {};
    QDir().mkpath(KvoMain::ExamPictureFolder);
    const QString file = KvoMain::ExamPictureFolder + QStringLiteral("MyTempTu.") + format.right(3);
    QByteArray bytes;
    bool found = false;
    db::RemoteDb db(KvoBiaoZhun::RemoteConnectionString, db::RemoteDb::kPictureTimeoutSec);
    if (db.isOpen()) {
        const db::Rows r = db.query(QStringLiteral("SELECT 位图 FROM zv_exam_picture(?, ?, ?)"),
                                    {token, row.exam.主键, slot == KvoModImage::AnswerPicture ? 2 : 1});
        if (r.ok() && r.size() == 1 && !r[0].at(0).isNull()) {
            bytes = r[0].at(0).toBytes();
            found = true;
        }
    }
    return KvoModImage::WritePictureFile(found ? &bytes : nullptr, file) ? file : QString();
}

}  // namespace KvoRemoteExamSheet
