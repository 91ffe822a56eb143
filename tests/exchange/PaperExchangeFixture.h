// The paper exchange's tests: the exchange fixture's server and accounts (Alice at level 7
// with 5 coins, Bob at level 3 with 7 coins, the administrators at level 9) plus Carol (level
// 3, 2 coins), and local papers with their questions made for them.
#pragma once

#include "ExchangeFixture.h"
#include "WindowThreadTicks.h"
#include "exchange/KvoMyShangXia.h"
#include "widgets/LongWork.h"

#include <QCoreApplication>

class PaperExchangeFixture : public ExchangeFixture {
protected:
    void useServer() override {
        ExchangeFixture::useServer();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(PgFixture::adminExec(QStringLiteral(
            "DELETE FROM 总题库; DELETE FROM 试卷库; DELETE FROM zv_purchase; DELETE FROM zv_upload_sent;"
            "INSERT INTO 用户表 (用户号, 密码, 信誉度, 虚拟金, 积分数) VALUES ('Carol', zv_hash_password('Secret3'), 3, 2, 0);")));
    }

    // A local paper of owner with n questions (numbers paper + 0001 ...), every fifth of the
    // first pictured ones with two pictures of pictureBytes bytes.
    void addLocalPaper(const QString& paper, const QString& owner, int n, int level = 2, int price = 0,
                       int pictured = 0, int pictureBytes = 1000) {
        run(QStringLiteral(
                "INSERT INTO 试卷库 (排序, 编号, 名称, 用户号, 父关联, 位置, 阶段, 类别, 性质, 难度, 备注, 位关联, 总题数,"
                " 知识题数, 判断题数, 单选题数, 多选题数, 填空题数, 解答题数, 未审题数, 图片题数, 修改否, 信誉度, 虚拟金,"
                " 上传数, 下载数, 审核日期) VALUES (1, ?, ?, ?, '', '', '', '', '', '', NULL, '', ?, 0, 0, ?, 0, 0, 0, ?,"
                " 0, 0, ?, ?, 0, 0, '2000-01-01')"),
            {paper, QStringLiteral("试卷") + paper, owner, n, n, n, level, price});
        const QByteArray picture(pictureBytes, 'p');
        for (int i = 1; i <= n; ++i) {
            const bool pic = i <= pictured;
            run(QStringLiteral(
                    "INSERT INTO 总题库 (用户号, 信誉度, 性质, 排序, 发表号, 试卷号, 问题, 问TXT, 选A, 答案, 解答, 图片, 位图,"
                    " 图片2, 位图2, 答题数, 答对数, 得分数, 修改数, 答题秒数, 发表日期)"
                    " VALUES (?, ?, '2', ?, ?, ?, ?, ?, 'A', 'A', '解答', ?, ?, ?, ?, 3, 2, 1, 0, 60, '2026-05-01')"),
                {owner, level, i, questionNumber(paper, i), paper, QStringLiteral("问题%1").arg(i),
                 QStringLiteral("问题%1").arg(i), pic ? db::Value("jpg") : db::Value(""),
                 pic ? db::Value(picture) : db::Value(), pic ? db::Value("png") : db::Value(""),
                 pic ? db::Value(picture) : db::Value()});
        }
    }
    // The server's statement that gives the exam 考试A (valid 30 more days) a set drawn as the
    // draw keeps it: each row (考试人, 顺序号, 发表号) of rows with the copy of its question.
    // The examinees' rows are the caller's.
    static QString examSetSql(const QString& rows) {
        return QStringLiteral(
                   "DELETE FROM 考类表 WHERE 考类 = '考试A';"
                   "INSERT INTO 考类表 (考类, 有效日) VALUES ('考试A', current_date + 30);"
                   "WITH q (考试人, 顺序号, 发表号) AS (VALUES %1), c AS (INSERT INTO zv_exam_question (发表号, 试卷号)"
                   " SELECT x.发表号, x.试卷号 FROM q JOIN 总题库 x ON x.发表号 = q.发表号 RETURNING 副本号, 发表号)"
                   " INSERT INTO 考题库 (考类, 考试人, 顺序号, 发表号, 副本号) SELECT '考试A', q.考试人, q.顺序号, q.发表号,"
                   " (SELECT min(c.副本号) FROM c WHERE c.发表号 = q.发表号) FROM q;")
            .arg(rows);
    }
    static QString questionNumber(const QString& paper, int i) {
        return paper + QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'));
    }

    // Uploads a local paper as the upload run does; the paper code, and every question code.
    int upload(const QString& paper, QList<int>* questionCodes = nullptr) {
        KvoMyShangXia::Connections links;
        const int code = KvoMyShangXia::UploadPaperRecord(paper, nullptr, &links);
        if (code != KvoMyShangXia::PaperInserted && code != KvoMyShangXia::PaperUpdated) return code;
        QStringList numbers;
        EXPECT_TRUE(KvoMyShangXia::LocalQuestionNumbers(paper, numbers, nullptr, &links));
        for (const QString& n : numbers) {
            int pictures = 0;
            const int q = KvoMyShangXia::UploadQuestion(paper, n, pictures, nullptr, &links);
            if (questionCodes) *questionCodes << q;
        }
        EXPECT_GE(KvoMyShangXia::FinishUpload(paper, nullptr, &links), 0);
        return code;
    }

    // The user presses 停止 when the work's worker reports `done` questions: the worker waits
    // until the window's thread has pressed it, so the batch in hand is the last one the run
    // finishes, however the threads are timed.
    static void stopAt(WindowThreadTicks& ticks, qint64 done) {
        ticks.onWorkerReport([done](const JobProgress& progress) {
            if (progress.done() == done)
                QMetaObject::invokeMethod(
                    qApp, [] { LongWork::StopCurrent(); }, Qt::BlockingQueuedConnection);
        });
    }

    QString server(const QString& sql, const db::Params& params = {}) {
        const db::Value v = serverValue(sql, params);
        return v.isNull() ? QStringLiteral("<null>") : v.toString();
    }
};
