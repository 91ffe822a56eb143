// The counts of the study range a window shows: the count start-up begins ahead of the home
// window is the one the window's first showing takes when its range is the same, on its way or
// already come, and a count of another range is counted afresh; the questions counted serve a
// study only for their own range and until a window may have changed the bank.
#include "LocalFixture.h"

#include "HeldPool.h"
#include "core/KvoStudyRange.h"

#include <QTest>

#include <vector>

namespace {

class RangeCountTest : public LocalFixture {
protected:
    void SetUp() override {
        LocalFixture::SetUp();
        addQuestion({.发表号 = QStringLiteral("Q1"), .试卷号 = QStringLiteral("P1"), .位置 = QStringLiteral("0105")});
        addQuestion({.发表号 = QStringLiteral("Q2"), .试卷号 = QStringLiteral("P1"), .位置 = QStringLiteral("0106")});
    }
    static db::Clause region(const QString& code) { return KvoLocal::PrefixCondition(QStringLiteral("位置"), code); }
    int questionsOf(const db::Clause& range) {
        return scalar(QStringLiteral("SELECT count(*) FROM 总题库") +
                          (range.isEmpty() ? QString() : QStringLiteral(" WHERE ") + range.text),
                      range.params)
            .toInt();
    }
    // Waits until the count on its way has come (the bound only guards a hang).
    static bool settled(const KvoStudyRange::RangeCount& count) {
        return QTest::qWaitFor([&count] { return !count.pending(); }, 20000);
    }
};

TEST_F(RangeCountTest, TheCountStartedAheadServesTheFirstShowingOfItsRangeOnly) {
    struct Case {
        const char* what;
        db::Clause ahead, shown;
        bool landsFirst;    // the count ahead has come before the window asks
        bool countsAfresh;  // the showing starts a count of its own
    } cases[] = {
        {"the same range, still on its way", {}, {}, false, false},
        {"the same range, already come", {}, {}, true, false},
        {"another range, still on its way", {}, region(QStringLiteral("0105")), false, true},
        {"another range, already come", {}, region(QStringLiteral("0105")), true, true},
    };
    for (const Case& c : cases) {
        QObject window;
        std::vector<KvoStudyRange::RangeAnswer> given;
        const auto give = [&given](const KvoStudyRange::RangeAnswer& a) { given.push_back(a); };
        KvoStudyRange::RangeCount count;
        int expected = questionsOf(c.shown);
        if (c.landsFirst) {
            count.countAhead(c.ahead);
            ASSERT_TRUE(settled(count)) << c.what;
            // A question added since: a count of the window's own sees it, the one taken over
            // does not.
            addQuestion({.发表号 = QStringLiteral("N%1").arg(int(&c - cases)),
                         .试卷号 = QStringLiteral("P1"),
                         .位置 = QStringLiteral("0105")});
            count.whenCounted(&window, give);
            ASSERT_EQ(given.size(), 1u) << c.what << ": the count that came before is given at once";
            given.clear();
            count.count(c.shown);
            EXPECT_EQ(count.pending(), c.countsAfresh) << c.what;
            if (c.countsAfresh) expected = questionsOf(c.shown);
        } else {
            HeldPool pool;  // the count ahead waits for a thread until the window asks
            count.countAhead(c.ahead);
            count.whenCounted(&window, give);
            EXPECT_TRUE(given.empty()) << c.what;
            count.count(c.shown);
            EXPECT_TRUE(count.pending()) << c.what;
        }
        ASSERT_TRUE(settled(count)) << c.what;
        QCoreApplication::processEvents();
        if (c.landsFirst && !c.countsAfresh) {
            EXPECT_TRUE(given.empty()) << c.what << ": nothing counted twice";
        } else {
            ASSERT_EQ(given.size(), 1u) << c.what << ": only the count of the range shown is given";
            EXPECT_TRUE(given.back().ok) << c.what;
            EXPECT_EQ(given.back().counts.questions, expected) << c.what;
        }
        EXPECT_TRUE(count.counted(c.shown)) << c.what;
        EXPECT_EQ(count.questions(c.shown), std::optional<int>(expected)) << c.what;
    }
}

TEST_F(RangeCountTest, TheQuestionsCountedServeTheirRangeUntilTheBankMayHaveChanged) {
    QObject window;
    KvoStudyRange::RangeCount count;
    count.whenCounted(&window, [](const KvoStudyRange::RangeAnswer&) {});
    const db::Clause all, narrow = region(QStringLiteral("0106"));
    EXPECT_EQ(count.questions(all), std::nullopt) << "nothing counted yet";
    count.count(all);
    ASSERT_TRUE(settled(count));
    EXPECT_EQ(count.questions(all), std::optional<int>(questionsOf(all)));
    EXPECT_EQ(count.questions(narrow), std::nullopt) << "another range's count";
    count.outdate();  // a window that may have changed the bank was open
    EXPECT_EQ(count.questions(all), std::nullopt);
    EXPECT_TRUE(count.counted(all)) << "the counts shown stay until counted again";
    count.count(narrow);
    EXPECT_FALSE(count.counted(all)) << "the counts of the range before are not the window's any more";
    ASSERT_TRUE(settled(count));
    EXPECT_EQ(count.questions(narrow), std::optional<int>(questionsOf(narrow)));
    count.drop();  // a paper's counts are shown
    EXPECT_FALSE(count.counted(narrow));
    EXPECT_EQ(count.questions(narrow), std::nullopt);
}

}  // namespace
