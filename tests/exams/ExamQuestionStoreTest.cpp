// 考题库 through its store: reading a user's drawn test with its questions, writing an answer
// with the question's counters in one transaction, and the review mark.
#include "ExamsFixture.h"

#include "core/KvoExamQuestionStore.h"

namespace exams {
namespace {

class ExamQuestionStoreTest : public ExamsFixture {};

// Collects each row's 发表号 in sheet order, so one list comparison checks both which rows were
// loaded and their order.
QStringList ids(const QVector<ExamSheetRow>& rows) {
    QStringList out;
    for (const ExamSheetRow& r : rows) out << r.exam.发表号;
    return out;
}

// Loads only the user's own rows and sorts them by 性质 as a number, then by draw order. It also
// checks that case is ignored when matching the user and that the sheet holds no more than 120
// rows.
TEST_F(ExamQuestionStoreTest, ReadsTheUsersRowsByNumericTypeThenDrawOrderAtMost120) {
    // Drawn in this order: types 15, 2, 10, 2 (text "10" sorts before "2"; the number after).
    add({.发表号 = "a", .性质 = "15", .答案 = "x"});
    add({.发表号 = "b", .性质 = "2"});
    add({.发表号 = "c", .性质 = "10", .答案 = "AB"});
    add({.发表号 = "d", .性质 = "2"});
    // Belongs to a different examinee, so it must not appear in kUser's sheet.
    add({.发表号 = "other", .考试人 = "别人"});
    // User ids compare without regard to letter case.
    run("INSERT INTO 用户表 (用户号, 信誉度) VALUES ('Anna', 1)");
    // Stored under the upper-case spelling, so the lower-case lookup below must still find it.
    add({.发表号 = "e", .考试人 = "ANNA"});
    // A question deleted from the bank since the draw still has its row.
    run("INSERT INTO 考题库 (考试人, 发表号, 性质, 得分数) VALUES ('单机用户', 'gone', '1', 1)");

    QVector<ExamSheetRow> sheet;
    QString error;
    ASSERT_TRUE(KvoExamQuestionStore::LoadMockTest(KvoBiaoZhun::LocalCall(), kUser, sheet, &error)) << error.toStdString();
    // Expected: type 1 ("gone"), then b and d in draw order, then 10, then 15. "other" and "e" are
    // excluded.
    EXPECT_EQ(ids(sheet), QStringList({"gone", "b", "d", "c", "a"}));
    const ExamSheetRow& c = sheet[3];
    EXPECT_EQ(c.question.答案, "AB");
    // The question fields come from the bank row matched by 发表号.
    EXPECT_EQ(c.question.问题, "第 c 题的问题");
    EXPECT_EQ(c.exam.考试人, kUser);
    EXPECT_FLOAT_EQ(c.exam.得分数, 1);
    // "gone" has no bank row, so its question part stays empty while its exam row is kept.
    EXPECT_TRUE(sheet[0].question.发表号.isEmpty());
    ASSERT_TRUE(KvoExamQuestionStore::LoadMockTest(KvoBiaoZhun::LocalCall(), "anna", sheet));
    EXPECT_EQ(ids(sheet), QStringList({"e"}));

    for (int i = 0; i < 130; ++i) add({.发表号 = QStringLiteral("m%1").arg(i), .性质 = "3"});
    ASSERT_TRUE(KvoExamQuestionStore::LoadMockTest(KvoBiaoZhun::LocalCall(), kUser, sheet));
    // 5 earlier rows plus 130 new ones make 135 for kUser, and the load trims them to 120.
    EXPECT_EQ(sheet.size(), 120);
}

TEST_F(ExamQuestionStoreTest, AnAnswerIsStoredWithTheCountersInOneTransaction) {
    add({.发表号 = "q1", .性质 = "8", .答案 = "ABD", .得分数 = 2, .标记人 = kUser});
    // A NULL 答对数 lets the test check that a missing count is treated as zero before it is
    // incremented.
    run("UPDATE 总题库 SET 答题数 = 4, 答对数 = NULL WHERE 发表号 = 'q1'");
    const qint64 key = scalar("SELECT 主键 FROM 考题库 WHERE 发表号 = 'q1'").toLongLong();
    ExamAnswer a{.主键 = key,
                 .考试人 = kUser,
                 .发表号 = "q1",
                 .考试回答 = "ABD",
                 .考试得分 = 2,
                 .考试时间 = QDateTime(QDate(2026, 3, 2), QTime(11, 5, 7)),
                 .right = true};
    QString error;
    ASSERT_TRUE(KvoExamQuestionStore::SaveAnswer(KvoBiaoZhun::LocalCall(), a, &error)) << error.toStdString();
    // Saving the answer also cleared the mark that 标记人 had set to kUser.
    EXPECT_EQ(examRow("q1"), "ABD|2|");
    EXPECT_EQ(scalar("SELECT 考试时间 FROM 考题库 WHERE 发表号 = 'q1'").toString(), "2026-03-02 11:05:07");
    // 答题数 goes from 4 to 5, and 答对数 goes from NULL to 1 because the answer was right.
    EXPECT_EQ(counters("q1"), "5/1");

    // A wrong answer counts as answered only.
    a.考试回答 = "AB";
    a.考试得分 = 1;
    a.right = false;
    ASSERT_TRUE(KvoExamQuestionStore::SaveAnswer(KvoBiaoZhun::LocalCall(), a));
    EXPECT_EQ(examRow("q1"), "AB|1|");
    EXPECT_EQ(counters("q1"), "6/1");

    // When the counters cannot be written, the answer is not stored either.
    failOn("UPDATE", "总题库", {.message = "写入失败"});
    a.考试回答 = "D";
    EXPECT_FALSE(KvoExamQuestionStore::SaveAnswer(KvoBiaoZhun::LocalCall(), a, &error));
    EXPECT_TRUE(error.contains("写入失败")) << error.toStdString();
    EXPECT_EQ(examRow("q1"), "AB|1|");
    EXPECT_EQ(counters("q1"), "6/1");
}

TEST_F(ExamQuestionStoreTest, RowsOfAnotherUserOrGoneAreRefusedWithAReason) {
    add({.发表号 = "theirs", .考试人 = "别人"});
    const qint64 key = scalar("SELECT 主键 FROM 考题库 WHERE 发表号 = 'theirs'").toLongLong();
    QString error;
    EXPECT_FALSE(
        KvoExamQuestionStore::SaveAnswer(KvoBiaoZhun::LocalCall(), {.主键 = key, .考试人 = kUser, .发表号 = "theirs", .考试回答 = "A"}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(examRow("theirs"), "|0|");
    // Neither the exam row nor the counters changed.
    EXPECT_EQ(counters("theirs"), "0/0");
    EXPECT_FALSE(KvoExamQuestionStore::SetMark(KvoBiaoZhun::LocalCall(), key, kUser, &error));
    // No row has this key, which gives a refusal too.
    EXPECT_FALSE(KvoExamQuestionStore::SaveAnswer(KvoBiaoZhun::LocalCall(), {.主键 = 99999, .考试人 = kUser, .发表号 = "x"}, &error));
}

TEST_F(ExamQuestionStoreTest, AMarkIsStoredForItsUserAndAnAnswerClearsIt) {
    add({.发表号 = "q1"});
    const qint64 key = scalar("SELECT 主键 FROM 考题库 WHERE 发表号 = 'q1'").toLongLong();
    ASSERT_TRUE(KvoExamQuestionStore::SetMark(KvoBiaoZhun::LocalCall(), key, kUser));
    // The third field of the row is the mark, holding the user who set it.
    EXPECT_EQ(examRow("q1"), "|0|" + kUser);
    ASSERT_TRUE(KvoExamQuestionStore::SaveAnswer(KvoBiaoZhun::LocalCall(), {.主键 = key, .考试人 = kUser, .发表号 = "q1", .考试回答 = "B"}));
    EXPECT_EQ(examRow("q1"), "B|0|");
}

}  // namespace
}  // namespace exams
