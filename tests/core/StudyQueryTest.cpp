// The study range, the study orders and the refill of the random numbers.
#include "LocalFixture.h"
#include "StoreLogCapture.h"
#include "core/KvoBiaoZhun.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoLocal.h"
#include "core/KvoStudyRange.h"
#include "core/db/Clause.h"

using KvoMain::CurrentUser;

namespace {

// Every test starts from the six questions seeded in SetUp and reads the selection through
// selected().
class StudyQueryTest : public LocalFixture {
protected:
    // Seeds Q1..Q6 with places 01, 0101, 0102, 02, 0_1 and 0A1; Q1 and Q2 are on paper P1, the
    // rest on P2. As a LIKE pattern, 0_ would match both 0_1 and 0A1, so those two rows tell a
    // literal prefix from a wildcard.
    void SetUp() override {
        LocalFixture::SetUp();
        const char* places[] = {"01", "0101", "0102", "02", "0_1", "0A1"};
        int i = 0;
        for (const char* p : places) {
            TestQuestion q;
            // i is raised before use, so the keys run from Q1 and i <= 2 puts Q1 and Q2 on P1.
            q.发表号 = QStringLiteral("Q%1").arg(++i);
            q.试卷号 = i <= 2 ? "P1" : "P2";
            q.位置 = QString::fromUtf8(p);
            addQuestion(q);
        }
    }
    // The clause text is appended straight after the table name with its own parameters; an empty
    // clause selects every row. The ordering by key makes the list comparable.
    QStringList selected() {
        const db::Clause where = KvoLocal::BuildStudyWhere();
        return column(QStringLiteral("SELECT 发表号 FROM 总题库 ") + where.text + " ORDER BY 发表号", where.params);
    }
};

TEST_F(StudyQueryTest, RangeIsThePaperOrElseTheCodesAsPrefixes) {
    EXPECT_TRUE(KvoLocal::BuildStudyWhere().isEmpty());
    EXPECT_EQ(selected().size(), 6);

    CurrentUser.位置 = "01";
    // As a prefix, 01 takes 01, 0101 and 0102 (Q1 to Q3) but not 02.
    EXPECT_EQ(selected(), (QStringList{"Q1", "Q2", "Q3"}));
    CurrentUser.位置 = "0_";  // a wildcard in a code is only a character
    EXPECT_EQ(selected(), (QStringList{"Q5"}));
    // A blank code narrows nothing.
    CurrentUser.位置 = " ";
    EXPECT_EQ(selected().size(), 6);

    CurrentUser.位置 = "02";
    // The padding is trimmed. The position 02 alone would give Q4.
    CurrentUser.试卷号 = " P1 ";  // a current paper wins over the codes
    EXPECT_EQ(selected(), (QStringList{"Q1", "Q2"}));
    // No question is on this paper. A paper that is set but matches nothing still wins over the
    // codes: the result is empty, not Q4.
    CurrentUser.试卷号 = "it's";
    EXPECT_TRUE(selected().isEmpty());
}

TEST_F(StudyQueryTest, OrdersByWordOrDigit) {
    struct Case {
        const char* word;
        const char* clause;
    };
    // Only these exact words and digits give a clause; 顺序 with a trailing blank gives none.
    const Case cases[] = {{"顺序", "试卷号, 排序, 发表号"},
                          {"1", "试卷号, 排序, 发表号"},
                          {"随机", "随机数, 发表号"},
                          {"0", ""},
                          {"----", ""},
                          {"顺序 ", ""},
                          {"random", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(KvoLocal::BuildStudyOrder(QString::fromUtf8(c.word)), QString::fromUtf8(c.clause)) << c.word;
    // Every clause is valid SQL on the question table.
    for (const char* w : {"1", "2", "3", "4", "5", "6", "7"})
        EXPECT_TRUE(m_db.query("SELECT 发表号 FROM 总题库 ORDER BY " + KvoLocal::BuildStudyOrder(w)).ok()) << w;
}

TEST_F(StudyQueryTest, RefillGivesFreshValuesToTheSelectionOnly) {
    CurrentUser.试卷号 = "P1";
    // The return is the number of rows given a new value. The other four keep the NULL the fixture
    // left, and the new values lie in [0, 1).
    EXPECT_EQ(KvoLocal::RefillRandomNumbers(KvoLocal::BuildStudyWhere()), 2);
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 随机数 >= 0 AND 随机数 < 1").toInt(), 2);
    EXPECT_EQ(scalar("SELECT count(*) FROM 总题库 WHERE 随机数 IS NULL").toInt(), 4);

    CurrentUser.试卷号 = "none";
    // A selection with no rows answers 0, not a failure.
    EXPECT_EQ(KvoLocal::RefillRandomNumbers(KvoLocal::BuildStudyWhere()), 0);

    CurrentUser.试卷号.clear();
    QSet<QString> orders;
    for (int i = 0; i < 5; ++i) {
        // With no argument every question is refilled. Five draws of six rows all giving the same
        // order is very unlikely.
        ASSERT_EQ(KvoLocal::RefillRandomNumbers(), 6);
        orders.insert(column("SELECT 发表号 FROM 总题库 ORDER BY 随机数, 发表号").join(','));
    }
    EXPECT_GT(orders.size(), 1);  // a new draw each time
    EXPECT_EQ(KvoLocal::RefillRandomNumbers({"WHERE no_such_column = 1", {}}), -1);
}

// The counts of the home and settings windows: count(*) over the range's condition, answered
// from the narrow indexes (a covering index or the one of the pictured questions), never by
// reading the questions' rows with their texts.
TEST_F(StudyQueryTest, RangeCountsComeFromTheNarrowIndexes) {
    // Q1, Q4 and Q5 have a picture, and Q4 has both kinds but is counted once: 3 in all.
    run("UPDATE 总题库 SET 图片 = 'jpg' WHERE 发表号 IN ('Q1', 'Q4')");
    run("UPDATE 总题库 SET 图片2 = 'gif' WHERE 发表号 IN ('Q4', 'Q5')");
    run("INSERT INTO 试卷库 (编号, 名称, 位置) VALUES ('P1', '卷一', '0101'), ('P2', '卷二', '02')");
    // A papers value of -1 asks CountRange not to count papers, and the count is then expected to
    // be 0. With 0_ no paper's place matches, and the P2 filter covers Q3 to Q6, two of them
    // pictured.
    struct Case {
        db::Clause filter;
        int papers, questions, pictures;
    } cases[] = {
        {{}, 2, 6, 3},
        {KvoLocal::CodeRangeFilter("01", " ", ""), 1, 3, 1},
        {KvoLocal::CodeRangeFilter("0_", "", ""), 0, 1, 1},
        {{"试卷号 = ?", {"P2"}}, -1, 4, 2},
    };
    for (const Case& c : cases) {
        KvoStudyRange::Counts counts;
        ASSERT_TRUE(KvoStudyRange::CountRange(KvoBiaoZhun::LocalCall(), c.filter, counts, c.papers >= 0)) << c.filter.text.toStdString();
        EXPECT_EQ(counts.papers, std::max(c.papers, 0)) << c.filter.text.toStdString();
        EXPECT_EQ(counts.questions, c.questions) << c.filter.text.toStdString();
        EXPECT_EQ(counts.pictures, c.pictures) << c.filter.text.toStdString();
        // Each filter is checked alone and joined with the picture condition. The plan's detail
        // text is its last column, and at least one step must name a covering index.
        for (const db::Clause& where : {c.filter, db::AndCondition(c.filter, KvoLocal::PictureCondition())}) {
            const QString sql = "EXPLAIN QUERY PLAN SELECT count(*) FROM 总题库" +
                                (where.isEmpty() ? QString() : " WHERE (" + where.text + ")");
            QStringList steps;
            for (const db::Row& r : rows(sql, where.params)) steps << r.at(r.size() - 1).toString();
            const QString plan = steps.join(" | ");
            EXPECT_TRUE(plan.contains("COVERING INDEX")) << plan.toStdString();
        }
    }
}

TEST_F(StudyQueryTest, StudyQuerySelectsItsColumnsInTheStudyViewsOrder) {
    const QStringList want = QString::fromUtf8("用户号,表情号,信誉度,位置,阶段,类别,性质,难度,排序,发表号,试卷号,问题,选A,"
                                               "选B,选C,选D,选E,图片,答案,解答,图片2,虚拟金,答对数,答题数,得分数")
                                 .split(',');
    EXPECT_EQ(KvoMain::StudyColumns.split(", "), want);
    // The select is built from the range and the study order, and its result columns must come
    // back in exactly the listed order.
    KvoMain::StudyQuery = {KvoLocal::BuildStudyWhere(), KvoLocal::BuildStudyOrder("顺序")};
    const db::Clause select = KvoMain::StudyQuery.select();
    const db::Rows r = m_db.query(select.text, select.params);
    ASSERT_TRUE(r.ok()) << r.error().toStdString();
    EXPECT_EQ(r.columns()->names(), want);
}

TEST_F(StudyQueryTest, StudyQueryCountsItsRows) {
    CurrentUser.位置 = "01";
    KvoMain::StudyQuery = {KvoLocal::BuildStudyWhere(), KvoLocal::BuildStudyOrder("顺序")};
    // Position 01 selects Q1 to Q3.
    EXPECT_EQ(KvoLocal::CountQueryRows(KvoMain::StudyQuery.select()), 3);
}

// A range count the program stops (a newer range overtook it) answers -1 with SQLite's reason and
// leaves the failure log alone; a count that fails by itself is still logged.
TEST_F(StudyQueryTest, ACountStoppedByTheProgramIsNotLoggedAsAFailure) {
    StoreLogCapture log;
    db::LocalDb db = KvoBiaoZhun::OpenLocal();
    ASSERT_TRUE(db.isOpen());
    // The handler runs on every virtual-machine step and interrupts its own connection, so the
    // count is stopped at once.
    db.setProgressHandler(1, [&db] {
        db.interrupt();
        return false;
    });
    QString why;
    EXPECT_EQ(KvoQuestionStore::Count(db, {}, &why), -1);
    EXPECT_TRUE(db.interrupted());
    EXPECT_FALSE(why.isEmpty());
    KvoStudyRange::Counts counts;
    // The handler stays on the connection, so the range count is stopped too, and it fails without
    // logging.
    EXPECT_FALSE(KvoStudyRange::CountRange(db, {}, counts, true));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join('\n').toStdString();

    // A fresh connection has no handler. Its count fails on the unknown column by itself, and that
    // failure is logged once, prefixed with the store's name.
    db::LocalDb other = KvoBiaoZhun::OpenLocal();
    EXPECT_EQ(KvoQuestionStore::Count(other, {QStringLiteral("WHERE no_such_column = 1"), {}}), -1);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines().front().startsWith(QStringLiteral("KvoQuestionStore: ")))
        << log.lines().front().toStdString();
}

}  // namespace
