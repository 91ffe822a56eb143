// The mock test's data: clearing the user's test, drawing questions, setting their points and
// the test id, and what CurrentUser holds afterwards.
#include "LocalFixture.h"
#include "core/db/Clause.h"

using KvoMain::CurrentUser;

namespace {

// The five values bind to the five placeholders in order, so this clause picks the rows whose 性质
// is 1 to 5; in the first draw test it leaves out "e" (性质 8) although "e" holds the lowest 随机数.
const db::Clause kSingleChoice{"性质 IN (?, ?, ?, ?, ?)", {"1", "2", "3", "4", "5"}};

// Each test starts with user "abc" at 7 minutes and an empty 考题号, set both in its row and in
// CurrentUser, so that a test can see whether both change or both stay.
class MockTestTest : public LocalFixture {
protected:
    void SetUp() override {
        LocalFixture::SetUp();
        useUser("abc");
        // The fixed clock is what the draw stamps into 考试时间, so the first draw test can compare it
        // as the text "2024-03-05 14:07:09".
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
    }
    // Writes the same state to the database and to memory; 7 is not 0, so a reset of the minutes
    // shows up.
    void useUser(const QString& id) {
        addUser(id);
        run("UPDATE 用户表 SET 已用分钟 = 7 WHERE 用户号 = ?", {id});
        CurrentUser.用户号 = id;
        CurrentUser.已用分钟 = 7;
        CurrentUser.考题号.clear();
    }
    QString userState(const QString& id) {
        // Joins minutes and test id with '|': "7|" means 7 minutes and an empty 考题号, and "0|模拟考试"
        // means a fresh test.
        return scalar("SELECT 已用分钟 || '|' || 考题号 FROM 用户表 WHERE 用户号 = ?", {id}).toString();
    }
    QStringList drawn(const QString& taker) {
        // The order by 主键 is the order of insertion, so the list shows the order in which
        // questions were drawn.
        return column("SELECT 发表号 FROM 考题库 WHERE 考试人 = ? ORDER BY 主键", {taker});
    }
    // Puts a test row in 考题库 directly, without a draw, with 得分数 1 and 考类 '无'; the kind defaults to
    // single choice "1".
    void addTest(const QString& taker, const QString& question, const QString& kind = "1") {
        run("INSERT INTO 考题库 (考类, 考试人, 发表号, 性质, 得分数) VALUES ('无', ?, ?, ?, 1)",
            {taker, question, kind});
    }
};

// Of the rows with 性质 1 to 5, the lowest 随机数 are b 0.10, f 0.20 and c 0.30, in that order, so a
// draw of 3 leaves out a (0.40) and d (0.90).
TEST_F(MockTestTest, DrawTakesTheLowestRandomNumbersAndStampsEachRow) {
    addQuestion({.发表号 = "a", .性质 = "2", .随机数 = 0.40});
    addQuestion({.发表号 = "b", .性质 = "1", .随机数 = 0.10, .答案 = "B", .答题秒数 = 45, .得分数 = 1.5});
    addQuestion({.发表号 = "c", .性质 = "3", .随机数 = 0.30, .答案 = "D"});
    addQuestion({.发表号 = "d", .性质 = "2", .随机数 = 0.90});
    addQuestion({.发表号 = "e", .性质 = "8", .随机数 = 0.01});  // not of the group
    addQuestion({.发表号 = "f", .性质 = "5", .随机数 = 0.20, .答案 = db::Value()});

    EXPECT_TRUE(KvoLocal::DrawMockTestQuestions(kSingleChoice, 3));

    const db::Rows r = rows("SELECT * FROM 考题库 ORDER BY 主键");
    ASSERT_EQ(r.size(), 3u);
    const QStringList expected[] = {
        {"b", "1", "B", "45", "1.5"}, {"f", "5", "<null>", "60", "1"}, {"c", "3", "D", "60", "1"}};
    for (std::size_t i = 0; i < 3; ++i) {
        const db::Row& row = r[i];
        auto text = [&row](const char* c) {
            const db::Value& v = row[QString::fromUtf8(c)];
            return v.isNull() ? QStringLiteral("<null>") : v.toString();
        };
        EXPECT_EQ(QStringList({text("发表号"), text("性质"), text("正确答案"), text("答题秒数"), text("得分数")}),
                  expected[i]);
        // Every drawn row gets 考类 '无', the current user as 考试人, an empty answer, a score of 0, the
        // fixed clock as 考试时间, and a null 顺序号.
        EXPECT_EQ(QStringList({text("考类"), text("考试人"), text("考试回答"), text("考试得分"), text("考试时间"),
                               text("标记人"), text("附加"), text("顺序号")}),
                  QStringList({"无", "abc", "", "0", "2024-03-05 14:07:09", "", "", "<null>"}));
    }
    // After the draw the minutes are 0 and the test id is "模拟考试" in both the row and CurrentUser.
    EXPECT_EQ(userState("abc"), "0|模拟考试");
    EXPECT_EQ(CurrentUser.已用分钟, 0);
    EXPECT_EQ(CurrentUser.考题号, "模拟考试");

    // A second group adds to the same test.
    EXPECT_TRUE(KvoLocal::DrawMockTestQuestions({" Where ( 性质 = ? ) ", {"8"}}, 5));
    EXPECT_EQ(drawn("abc"), QStringList({"b", "f", "c", "e"}));
}

// z1, a1 and m1 tie at 0.5 and t0 is lowest at 0.1, so a draw of 2 takes t0 and then a1, the
// smallest 发表号 of the tie; both rounds give the same pair.
TEST_F(MockTestTest, DrawBreaksTiesByQuestionNumberAndClampsTheCount) {
    addQuestion({.发表号 = "z1", .随机数 = 0.5});
    addQuestion({.发表号 = "a1", .随机数 = 0.5});
    addQuestion({.发表号 = "m1", .随机数 = 0.5});
    addQuestion({.发表号 = "t0", .随机数 = 0.1});
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(KvoLocal::ClearMockTest());
        EXPECT_TRUE(KvoLocal::DrawMockTestQuestions(kSingleChoice, 2));
        EXPECT_EQ(drawn("abc"), QStringList({"t0", "a1"}));
    }

    for (int i = 0; i < 130; ++i)
        addQuestion({.发表号 = QString("n%1").arg(i, 3, 10, QChar('0')), .随机数 = 0.6 + i / 1000.0});
    const struct {
        int count;
        int rows;
    } cases[] = {{500, 120}, {121, 120}, {120, 120}, {7, 7}, {0, 0}, {-5, 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(KvoLocal::ClearMockTest());
        EXPECT_TRUE(KvoLocal::DrawMockTestQuestions({}, c.count)) << c.count;
        EXPECT_EQ(drawn("abc").size(), c.rows) << c.count;
        EXPECT_EQ(CurrentUser.考题号, "模拟考试") << c.count;
        EXPECT_EQ(userState("abc"), "0|模拟考试") << c.count;
    }
    // A group with fewer questions than asked gives all of them.
    ASSERT_TRUE(KvoLocal::ClearMockTest());
    // Only z1, a1, m1 and t0 have 随机数 at most 0.5, so asking for 50 yields 4.
    EXPECT_TRUE(KvoLocal::DrawMockTestQuestions({"随机数 <= ?", {0.5}}, 50));
    EXPECT_EQ(drawn("abc").size(), 4);
}

TEST_F(MockTestTest, AFailedDrawChangesNeitherDatabaseNorMemory) {
    addQuestion({.发表号 = "a", .随机数 = 0.1});
    auto expectUnchanged = [this] {
        EXPECT_EQ(scalar("SELECT count(*) FROM 考题库").toInt(), 0);
        EXPECT_EQ(userState("abc"), "7|");
        EXPECT_EQ(CurrentUser.已用分钟, 7);
        EXPECT_EQ(CurrentUser.考题号, "");
    };
    // The copy itself fails.
    EXPECT_FALSE(KvoLocal::DrawMockTestQuestions({"没有的列 = ?", {1}}, 10));
    expectUnchanged();
    // The copy runs, then the user's row refuses the change: the copy is undone too.
    failOn("UPDATE", "用户表");
    EXPECT_FALSE(KvoLocal::DrawMockTestQuestions(kSingleChoice, 10));
    expectUnchanged();
}

// "ABC" is removed with "abc", while "ab%" stays, so the % in that id is not treated as a
// wildcard; the minutes and the test id are reset in the row and in memory.
TEST_F(MockTestTest, ClearRemovesOnlyTheCurrentUsersTest) {
    addTest("abc", "q1");
    addTest("ABC", "q2");  // the same user: ids ignore letter case
    addTest("other", "q3");
    addTest("ab%", "q4");
    run("UPDATE 用户表 SET 考题号 = '模拟考试' WHERE 用户号 = 'abc'");
    CurrentUser.考题号 = "模拟考试";

    EXPECT_TRUE(KvoLocal::ClearMockTest());
    EXPECT_EQ(column("SELECT 考试人 FROM 考题库 ORDER BY 主键"), QStringList({"other", "ab%"}));
    EXPECT_EQ(userState("abc"), "0|");
    EXPECT_EQ(CurrentUser.已用分钟, 0);
    EXPECT_EQ(CurrentUser.考题号, "");
}

// The user's row refuses the reset, so the deleted test row comes back and memory keeps 7 and
// "模拟考试".
TEST_F(MockTestTest, AFailedClearKeepsTheTestInDatabaseAndMemory) {
    addTest("abc", "q1");
    run("UPDATE 用户表 SET 考题号 = '模拟考试' WHERE 用户号 = 'abc'");
    CurrentUser.考题号 = "模拟考试";
    failOn("UPDATE", "用户表");

    EXPECT_FALSE(KvoLocal::ClearMockTest());
    EXPECT_EQ(drawn("abc"), QStringList({"q1"}));
    EXPECT_EQ(userState("abc"), "7|模拟考试");
    EXPECT_EQ(CurrentUser.已用分钟, 7);
    EXPECT_EQ(CurrentUser.考题号, "模拟考试");
}

TEST_F(MockTestTest, OddUserIdsReachTheDatabaseUnchanged) {
    // The id holds a quote, %, _ and a double quote; kept1 and kept2 differ from it by one
    // character and must survive both the clear and the score change.
    const QString odd = "o'%_\"x";
    useUser(odd);
    addTest("o'%_\"y", "kept1");
    addTest("oa%_\"x", "kept2");
    addQuestion({.发表号 = "a", .随机数 = 0.1});

    ASSERT_TRUE(KvoLocal::ClearMockTest());
    ASSERT_TRUE(KvoLocal::DrawMockTestQuestions(kSingleChoice, 5));
    EXPECT_EQ(drawn(odd), QStringList({"a"}));
    EXPECT_EQ(userState(odd), "0|模拟考试");
    // Gives 3 points only to the odd user's drawn rows.
    ASSERT_TRUE(KvoLocal::SetMockTestScores({"考试人 = ?", {odd}}, 3));
    ASSERT_TRUE(KvoLocal::SetCurrentTestId("it's \"done\" 100%"));
    EXPECT_EQ(userState(odd), "0|it's \"done\" 100%");
    ASSERT_TRUE(KvoLocal::ClearMockTest());
    EXPECT_EQ(column("SELECT 发表号 || '=' || 得分数 FROM 考题库 ORDER BY 主键"),
              QStringList({"kept1=1.0", "kept2=1.0"}));
    // "abc" was set to 7 minutes in SetUp, and none of the odd user's steps changed it.
    EXPECT_EQ(userState("abc"), "7|");  // the other user's row is untouched
}

TEST_F(MockTestTest, SetMockTestScoresInTheSelectedRows) {
    addTest("abc", "s1", "1");
    addTest("abc", "s2", "2");
    addTest("abc", "m1", "8");
    addTest("abc", "f1", "14");
    addTest("other", "o1", "1");

    // AndCondition joins the owner clause and the type clause, so s1 and s2 get 0.1; m1 (8), f1
    // (14) and the other user's o1 are outside it.
    EXPECT_TRUE(KvoLocal::SetMockTestScores(db::AndCondition({"考试人 = ?", {"abc"}}, kSingleChoice), 0.1f));
    // The second clause reaches only f1, which gets 2.5.
    EXPECT_TRUE(KvoLocal::SetMockTestScores({" Where (考试人=? and 性质 = '14')", {"abc"}}, 2.5f));
    const db::Rows r = rows("SELECT 发表号, 得分数 FROM 考题库 ORDER BY 主键");
    ASSERT_EQ(r.size(), 5u);
    // A score reaches the database as its shortest decimal: 0.1, not 0.100000001490116.
    EXPECT_EQ(r[0]["得分数"].toDouble(), 0.1);
    EXPECT_EQ(r[1]["得分数"].toDouble(), 0.1);
    EXPECT_EQ(r[2]["得分数"].toDouble(), 1.0);
    EXPECT_EQ(r[3]["得分数"].toDouble(), 2.5);
    EXPECT_EQ(r[4]["得分数"].toDouble(), 1.0);

    // A clause with no matching row succeeds; a clause with a placeholder but no value fails; a
    // missing table fails.
    EXPECT_TRUE(KvoLocal::SetMockTestScores({"考试人 = ?", {"nobody"}}, 4));  // no row is not an error
    EXPECT_FALSE(KvoLocal::SetMockTestScores({"考试人 = ?", {}}, 4));         // a value missing
    run("DROP TABLE 考题库");
    EXPECT_FALSE(KvoLocal::SetMockTestScores({"考试人 = ?", {"abc"}}, 4));
}

TEST_F(MockTestTest, SetCurrentTestIdStoresTheIdAndFollowsTheDatabase) {
    run("UPDATE 用户表 SET 考题号 = '模拟考试' WHERE 用户号 = 'abc'");
    CurrentUser.考题号 = "模拟考试";
    // An empty id clears 考题号 in both the row and memory.
    EXPECT_TRUE(KvoLocal::SetCurrentTestId(""));
    EXPECT_EQ(userState("abc"), "7|");
    EXPECT_EQ(CurrentUser.考题号, "");

    failOn("UPDATE", "用户表");
    // The refused update leaves memory as it was, not at the new value.
    EXPECT_FALSE(KvoLocal::SetCurrentTestId("模拟考试"));
    EXPECT_EQ(userState("abc"), "7|");
    EXPECT_EQ(CurrentUser.考题号, "");
}

}  // namespace
