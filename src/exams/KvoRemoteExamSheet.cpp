#include "exams/KvoRemoteExamSheet.h"

#include "core/FailureText.h"
#include "core/KvoExamQuestionStore.h"
#include "core/KvoMain.h"
#include "core/KvoModImage.h"
#include "core/RemoteResults.h"
#include "core/StoreLog.h"
#include "core/db/RemoteDb.h"

#include <QDir>

namespace KvoRemoteExamSheet {

namespace {

// A server timestamp ("yyyy-mm-dd hh:mm:ss").
QDateTime stamp(const db::Value& v) { return db::ParseStoredDate(v).value_or(QDateTime()); }

constexpr StoreLog::Reporter fail("KvoRemoteExamSheet");

}  // namespace

bool Load(const ExamSession& exam, QVector<ExamSheetRow>& rows, QString* error) {
    rows.clear();
    db::RemoteDb db;
    db.setRepeatable(true);  // a read: safe to send again on a new connection
    db.open(exam.server);
    if (!db.isOpen()) return fail.remote(error, db.lastError(), QString());
    // The sheet's own columns under the names SheetRowFromRow reads (the answer key is the
    // question's 答案), then the question's.
    const db::Rows r = db.query(
        QStringLiteral(
            "SELECT 主键, 考类, 顺序号, 发表号 AS 考题发表号, 考试人, 考试回答, 考试得分, 考试时间, 标记人, 附加,"
            " 性质 AS 考题性质, 答案 AS 正确答案, 答题秒数 AS 考题答题秒数, 得分数 AS 考题得分数, 发表号,"
            " 用户号, 表情号, 信誉度, 位置, 阶段, 类别, 性质, 难度, 试卷号, 问题, 答题秒数, 选A, 选B, 选C, 选D,"
            " 选E, 图片, 答案, 解答, 图片2, 虚拟金, 得分数 FROM zv_exam_sheet(?)"),
        {exam.token});
    if (!r.ok()) return fail.remote(error, r.error(), db.lastSqlState());
    rows.reserve(static_cast<int>(r.size()));
    for (const db::Row& row : r) rows.append(KvoExamQuestionStore::SheetRowFromRow(row));
    return true;
}

AnswerResult StoreAnswer(const ExamSession& exam, ExamAnswer& answer, QString* error) {
    db::RemoteDb db(exam.server);
    // The same answer stored twice is stored once: when the pooled connection is found broken
    // under the call, it is sent again on a new one instead of failing the examinee's click.
    db.setRepeatable(true);
    const db::Rows r = db.isOpen() ? db.query(QStringLiteral("SELECT 结果, 考试时间 FROM zv_exam_answer(?, ?, ?)"),
                                              {exam.token, answer.主键, answer.考试回答})
                                   : db::Rows::failure(db.lastError());
    if (!r.ok() || r.size() != 1) {
        fail.remote(error, r.ok() ? QStringLiteral("服务器没有回答。") : r.error(), db.lastSqlState());
        return !r.ok() && FailureText::IsConnectionFailure(r.error(), db.lastSqlState()) ? AnswerResult::Lost
                                                                                         : AnswerResult::Failed;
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

QString ExtractPicture(const ExamSession& exam, const ExamSheetRow& row, int slot) {
    const QuestionRecord& question = row.question;
    const QString format = (slot == KvoModImage::AnswerPicture ? question.图片2 : question.图片).trimmed();
    if (format.isEmpty()) return {};
    QDir().mkpath(KvoMain::ExamPictureFolder);
    const QString file = KvoMain::ExamPictureFolder + QStringLiteral("MyTempTu.") + format.right(3);
    QByteArray bytes;
    bool found = false;
    db::RemoteDb db;
    db.setRepeatable(true);  // a read: safe to send again on a new connection
    db.open(exam.server, db::RemoteDb::kPictureTimeoutSec);
    if (db.isOpen()) {
        const db::Rows r = db.query(QStringLiteral("SELECT 位图 FROM zv_exam_picture(?, ?, ?)"),
                                    {exam.token, row.exam.主键, slot == KvoModImage::AnswerPicture ? 2 : 1});
        if (r.ok() && r.size() == 1 && !r[0].at(0).isNull()) {
            bytes = r[0].at(0).toBytes();
            found = true;
        }
    }
    return KvoModImage::WritePictureFile(found ? &bytes : nullptr, file) ? file : QString();
}

}  // namespace KvoRemoteExamSheet
