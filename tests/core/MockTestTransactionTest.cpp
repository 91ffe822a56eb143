// The mock-test steps on a connection the caller holds: the draw of a whole test by type
// groups, and that a test is replaced in one transaction or not at all, with CurrentUser left
// to the caller.
#include "LocalFixture.h"
#include "core/KvoMockDraw.h"

#include <QSet>

using KvoMain::CurrentUser;

namespace {

const QStringList kSingle = {"1", "2", "3", "4", "5"};
const QStringList kMultiple = {"8", "9", "10", "11"};

class MockTestTransactionTest : public LocalFixture {
protected:
    void SetUp() override {
        LocalFixture::SetUp();
        Clock::setNow(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)));
        addUser("abc");
        CurrentUser.用户号 = "abc";
        // The user's previous test: two answered questions, 12 minutes used.
        run("INSERT INTO 考题库 (考类, 考试人, 发表号, 性质, 考试回答, 得分数) VALUES"
            " ('无', 'abc', 'old1', '1', 'A', 1), ('无', 'abc', 'old2', '8', 'BC', 2)");
        run("UPDATE 用户表 SET 已用分钟 = 12, 考题号 = '模拟考试' WHERE 用户号 = 'abc'");
        CurrentUser.已用分钟 = 12;
        CurrentUser.考题号 = "模拟考试";
    }

    // n questions of type kind named prefix1..prefixN in paper, with points worth.
    void addQuestions(const QString& prefix, const QString& kind, int n, const QString& paper = "P1",
                      double worth = 1.0) {
        for (int i = 1; i <= n; ++i)
            addQuestion({.发表号 = prefix + QString::number(i),
                         .试卷号 = paper,
                         .性质 = kind,
                         .随机数 = 0.5,
                         .答案 = "A" + QString::number(i),
                         .得分数 = worth});
    }
    QStringList test() { return column("SELECT 发表号 FROM 考题库 WHERE 考试人 = 'abc' ORDER BY 主键"); }
    QString userState() {
        return scalar("SELECT 已用分钟 || '|' || 考题号 FROM 用户表 WHERE 用户号 = 'abc'").toString();
    }
    void expectOldTest() {
        EXPECT_EQ(test(), QStringList({"old1", "old2"}));
        EXPECT_EQ(column("SELECT 考试回答 FROM 考题库 WHERE 考试人 = 'abc' ORDER BY 主键"), QStringList({"A", "BC"}));
        EXPECT_EQ(userState(), "12|模拟考试");
    }
    void expectMemoryUntouched() {
        EXPECT_EQ(CurrentUser.已用分钟, 12);
        EXPECT_EQ(CurrentUser.考题号, "模拟考试");
    }
    // A connection of the caller's own, with a short busy timeout.
    db::LocalDb held(int timeoutMs = 200) {
        return db::LocalDb(KvoMain::DatabaseFile, KvoMain::DatabasePassword, timeoutMs);
    }
};

TEST_F(MockTestTransactionTest, DrawTakesEachGroupsCountOfItsTypesWithinTheFilter) {
    for (const QString& t : kSingle) addQuestions("s" + t + "_", t, 4);
    for (const QString& t : kMultiple) addQuestions("m" + t + "_", t, 3);
    addQuestions("f", "14", 2);
    for (const QString t : {"0", "6", "7", "12", "13"}) addQuestions("x" + t + "_", t, 5);
    addQuestions("other", "1", 30, "P2");

    struct Case {
        const char* name;
        db::Clause filter;
        QVector<KvoMockDraw::MockTestGroup> groups;
        QVector<int> expected;  // rows per group
    };
    const Case cases[] = {
        {"bare condition",
         {"试卷号 = ?", {"P1"}},
         {{kSingle, 7}, {kMultiple, 5}, {{"14"}, 9}, {{"15"}, 3}},
         {7, 5, 2, 0}},
        {"where clause", {" Where ( 试卷号 = ? ) ", {"P1"}}, {{kSingle, 20}, {kMultiple, 0}}, {20, 0}},
        {"whole bank, clamped", {}, {{kSingle, 500}, {kMultiple, -3}}, {50, 0}},
        {"a group without types", {}, {{{}, 10}, {{"14"}, 1}}, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run("DELETE FROM 考题库");
        db::LocalDb db = held();
        db::Transaction tx(db);
        ASSERT_TRUE(tx.active());
        int failed = 7;
        const int n = KvoMockDraw::DrawMockTestGroups(db, c.filter, c.groups, &failed);
        ASSERT_TRUE(tx.commit());
        EXPECT_EQ(failed, -1);

        int expectedTotal = 0;
        for (int e : c.expected) expectedTotal += e;
        EXPECT_EQ(n, expectedTotal);
        const db::Rows r = rows(
            "SELECT t.发表号, t.性质, q.试卷号 FROM 考题库 t JOIN 总题库 q ON q.发表号 = t.发表号"
            " ORDER BY t.主键");
        ASSERT_EQ(int(r.size()), expectedTotal);
        // Each group's rows follow the previous group's, all of its types, none twice.
        int at = 0;
        QSet<QString> seen;
        for (int g = 0; g < c.groups.size(); ++g) {
            for (int k = 0; k < c.expected[g]; ++k, ++at) {
                const db::Row& row = r[std::size_t(at)];
                EXPECT_TRUE(c.groups[g].types.contains(row["性质"].toString()))
                    << row["发表号"].toString().toStdString();
                if (!c.filter.isEmpty()) {
                    EXPECT_EQ(row["试卷号"].toString(), "P1");
                }
                EXPECT_FALSE(seen.contains(row["发表号"].toString()));
                seen.insert(row["发表号"].toString());
            }
        }
        EXPECT_EQ(userState(), "0|模拟考试");
    }
    // The caller sets the memory once it has committed.
    expectMemoryUntouched();
}

TEST_F(MockTestTransactionTest, DrawCopiesTheQuestionAsTheSingleDrawDoes) {
    addQuestion({.发表号 = "q", .性质 = "9", .答案 = "ACD", .答题秒数 = 45, .得分数 = 2.5});
    db::LocalDb db = held();
    db::Transaction tx(db);
    ASSERT_EQ(KvoMockDraw::DrawMockTestGroups(db, {}, {{kMultiple, 5}}), 1);
    ASSERT_TRUE(tx.commit());
    const db::Rows r = rows("SELECT * FROM 考题库 WHERE 发表号 = 'q'");
    ASSERT_EQ(r.size(), 1u);
    QStringList got;
    for (const char* c : {"考类", "考试人", "性质", "正确答案", "考试回答", "答题秒数", "得分数", "考试得分",
                          "考试时间", "标记人", "附加"})
        got << r[0][QString::fromUtf8(c)].toString();
    EXPECT_EQ(got, QStringList({"无", "abc", "9", "ACD", "", "45", "2.5", "0", "2024-03-05 14:07:09", "", ""}));
}

TEST_F(MockTestTransactionTest, DrawIsRandomAtEachDrawWhateverTheRandomNumbersHold) {
    // Equal random numbers everywhere: a draw by the lowest 随机数 would take the same five
    // questions every time.
    addQuestions("s", "2", 10);
    QSet<QString> everDrawn;
    QSet<QString> sets, firsts;
    for (int round = 0; round < 40; ++round) {
        run("DELETE FROM 考题库");
        db::LocalDb db = held();
        db::Transaction tx(db);
        ASSERT_EQ(KvoMockDraw::DrawMockTestGroups(db, {}, {{kSingle, 5}}), 5);
        ASSERT_TRUE(tx.commit());
        const QStringList drawn = test();
        ASSERT_EQ(drawn.size(), 5);
        for (const QString& q : drawn) everDrawn.insert(q);
        QStringList sorted = drawn;
        sorted.sort();
        sets.insert(sorted.join(","));
        firsts.insert(drawn.first());
    }
    // Each question has a half chance per draw: missing one in 40 draws would take 1 in 10^12.
    EXPECT_EQ(everDrawn.size(), 10);
    EXPECT_GT(sets.size(), 1);
    EXPECT_GT(firsts.size(), 1);
    EXPECT_EQ(column("SELECT DISTINCT 随机数 FROM 总题库"), QStringList({"0.5"}));
}

TEST_F(MockTestTransactionTest, HeldStepsAreUndoneTogetherAndTheMemoryWaitsForTheCaller) {
    addQuestions("s", "1", 6);
    addQuestions("m", "8", 6);
    {
        db::LocalDb db = held();
        db::Transaction tx(db);
        ASSERT_TRUE(tx.active());
        ASSERT_TRUE(KvoLocal::ClearMockTest(db));
        ASSERT_EQ(KvoMockDraw::DrawMockTestGroups(db, {}, {{kSingle, 3}, {kMultiple, 2}}), 5);
        ASSERT_TRUE(KvoLocal::SetMockTestScores(db, {"考试人 = ?", {"abc"}}, 4));
        // Nobody else sees the new test before the commit.
        expectOldTest();
        expectMemoryUntouched();
        tx.rollback();
    }
    expectOldTest();
    expectMemoryUntouched();

    db::LocalDb db = held();
    db::Transaction tx(db);
    ASSERT_TRUE(KvoLocal::ClearMockTest(db));
    ASSERT_EQ(KvoMockDraw::DrawMockTestGroups(db, {}, {{kSingle, 3}, {kMultiple, 2}}), 5);
    ASSERT_TRUE(KvoLocal::SetMockTestScores(db, {"考试人 = ?", {"abc"}}, 4));
    ASSERT_TRUE(tx.commit());
    EXPECT_EQ(test().size(), 5);
    EXPECT_EQ(column("SELECT DISTINCT 得分数 FROM 考题库 WHERE 考试人 = 'abc'"), QStringList({"4"}));
    EXPECT_EQ(userState(), "0|模拟考试");
    expectMemoryUntouched();
}

TEST_F(MockTestTransactionTest, ALockedDatabaseLeavesTheOldTestAsItWas) {
    addQuestions("s", "1", 6);
    // Another connection holds the write lock: the transaction cannot even begin.
    {
        db::LocalDb other = held();
        ASSERT_TRUE(other.begin());
        db::LocalDb db = held(100);
        db::Transaction tx(db);
        EXPECT_FALSE(tx.active());
        other.rollback();
    }
    expectOldTest();

    // A reader keeps its snapshot open: every step runs, but the commit cannot take the file.
    ASSERT_GE(m_db.exec("BEGIN"), 0);
    ASSERT_TRUE(m_db.query("SELECT count(*) FROM 考题库").ok());
    {
        db::LocalDb db = held(100);
        db::Transaction tx(db);
        ASSERT_TRUE(tx.active());
        ASSERT_TRUE(KvoLocal::ClearMockTest(db));
        ASSERT_EQ(KvoMockDraw::DrawMockTestGroups(db, {}, {{kSingle, 4}}), 4);
        EXPECT_FALSE(tx.commit());
    }
    ASSERT_GE(m_db.exec("COMMIT"), 0);
    expectOldTest();
    expectMemoryUntouched();
}

TEST_F(MockTestTransactionTest, AFailedDrawNamesTheGroupThatFailed) {
    addQuestions("s", "1", 3);
    addQuestions("f", "14", 3);
    failOn("INSERT", "考题库", {.when = "NEW.性质 = '14'"});
    db::LocalDb db = held();
    db::Transaction tx(db);
    int failed = -1;
    EXPECT_EQ(KvoMockDraw::DrawMockTestGroups(db, {}, {{kSingle, 2}, {kMultiple, 2}, {{"14"}, 2}}, &failed), -1);
    EXPECT_EQ(failed, 2);
    // A filter that cannot be read fails before any group.
    EXPECT_EQ(KvoMockDraw::DrawMockTestGroups(db, {"没有的列 = ?", {1}}, {{kSingle, 2}}, &failed), -1);
    EXPECT_EQ(failed, -1);
}

}  // namespace
