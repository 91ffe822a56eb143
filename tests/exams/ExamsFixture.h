// The window-test fixture for the mock test: the shared state as start-up leaves it for the
// stand-alone user, questions of every drawn type with their drawn rows, and
// a connection of the test's own to arrange rows and read back what was written.
#pragma once

#include "TestPictures.h"
#include "WindowFixture.h"

#include "core/Clock.h"
#include "core/KvoBanBen.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/KvoYongHu.h"
#include "core/Prompts.h"
#include "layout/KvoSetWeiZhi.h"
#include "widgets/WindowRegistry.h"
#include "widgets/WindowServices.h"

#include <QGuiApplication>

#include <gtest/gtest.h>

namespace exams {

inline const QString kUser = QStringLiteral("单机用户");

// One question of 总题库 and, unless drawn is false, its row in the user's test.
struct TestQuestion {
    QString 发表号;
    QString 性质 = QStringLiteral("2");
    QString 答案 = QStringLiteral("A");
    double 得分数 = 1;
    QString 选C = QStringLiteral("选项C");
    QString 选D = QStringLiteral("选项D");
    QString 选E = QStringLiteral("选项E");
    db::Value 图片 = {};
    db::Value 位图 = {};
    QString 考试回答 = {};
    QString 标记人 = {};
    QString 考试人 = kUser;
    double 考试得分 = 0;
};

class ExamsFixture : public WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        WindowRegistry::Unregister(QStringLiteral("FrmTianJia"));
        ASSERT_TRUE(KvoBanBen::LoadVersionTable());
        WindowServices::SetScreenSize(QSize(1280, 800));
        Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(10, 15)));
        setUser("考试分钟 = 90, 已用分钟 = 0, 考题号 = '模拟考试', 得分选项 = 0.5, 试卷号 = ''");
    }

    void TearDown() override {
        WindowRegistry::Unregister(QStringLiteral("FrmTianJia"));
        WindowFixture::TearDown();
    }

    // Sets columns of the stand-alone user's row, then loads the user as start-up does.
    void setUser(const QString& assignments) {
        run(QStringLiteral("UPDATE 用户表 SET ") + assignments + QStringLiteral(" WHERE 用户号 = '单机用户'"));
        KvoYongHu::LoadUserSettings(kUser);
    }
    QString user(const QString& column) {
        return scalar(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM 用户表 WHERE 用户号 = '单机用户'"))
            .toString();
    }

    void add(const TestQuestion& q, bool drawn = true) {
        run(QStringLiteral(
                "INSERT INTO 总题库 (发表号, 试卷号, 性质, 用户号, 信誉度, 得分数, 问题, 选A, 选B, 选C, 选D, 选E,"
                " 答案, 图片, 位图, 答题秒数, 位置, 阶段, 类别, 难度) VALUES (?, 'P1', ?, '单机用户', 5, ?, ?, '选项A',"
                " '选项B', ?, ?, ?, ?, ?, ?, 60, '', '', '', '')"),
            {q.发表号, q.性质, q.得分数, QStringLiteral("第 %1 题的问题").arg(q.发表号), q.选C, q.选D, q.选E, q.答案,
             q.图片, q.位图});
        if (!drawn) return;
        run(QStringLiteral(
                "INSERT INTO 考题库 (考类, 考试人, 发表号, 性质, 正确答案, 考试回答, 考试得分, 考试时间, 标记人,"
                " 附加, 答题秒数, 得分数) VALUES ('无', ?, ?, ?, ?, ?, ?, '2026-03-02 10:00:00', ?, '', 60, ?)"),
            {q.考试人, q.发表号, q.性质, q.答案, q.考试回答, q.考试得分, q.标记人, q.得分数});
    }

    // A drawn test of n questions as the window groups them: types 1, 2, 3, 4, 5, 8, 9, 10, 11,
    // 14 and 15 in turn, numbered q001 ... in the order they were drawn.
    void drawTest(int n) {
        const char* types[] = {"1", "2", "3", "4", "5", "8", "9", "10", "11", "14", "15"};
        const char* keys[] = {"A", "B", "C", "D", "A", "ABD", "BC", "ACE", "ABCD", "42", "x+1"};
        for (int i = 0; i < n; ++i) {
            TestQuestion q;
            q.发表号 = QStringLiteral("q%1").arg(i + 1, 3, 10, QLatin1Char('0'));
            q.性质 = QString::fromLatin1(types[i % 11]);
            q.答案 = QString::fromLatin1(keys[i % 11]);
            q.得分数 = i % 11 >= 5 ? 2 : 1;
            add(q);
        }
    }

    // The 考题库 row of a question, as "考试回答|考试得分|标记人".
    QString examRow(const QString& id) {
        const db::Rows r = rows(QStringLiteral("SELECT 考试回答, 考试得分, 标记人 FROM 考题库 WHERE 发表号 = ?"), {id});
        if (r.empty()) return QStringLiteral("<none>");
        return r[0][0].toString() + QLatin1Char('|') + QString::number(r[0][1].toDouble()) + QLatin1Char('|') +
               r[0][2].toString();
    }
    // 答题数/答对数 of a question.
    QString counters(const QString& id) {
        const db::Rows r =
            rows(QStringLiteral("SELECT coalesce(答题数, 0), coalesce(答对数, 0) FROM 总题库 WHERE 发表号 = ?"), {id});
        return r.empty() ? QStringLiteral("<none>") : r[0][0].toString() + QLatin1Char('/') + r[0][1].toString();
    }
};

}  // namespace exams
