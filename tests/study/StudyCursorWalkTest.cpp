// The study cursor over a range many times larger than what it holds: every order walks the
// same keys as the plain ORDER BY of the order (rows with empty order values and ties among
// them too), forwards, backwards and after far jumps, while the keys held and the key queries
// stay bounded by the moves; the random order shows each question once per pass, in a fresh
// random order at each opening whatever the rows' stored 随机数.
#include "StudyFixture.h"

#include "core/KvoLocal.h"
#include "core/KvoQuestionStore.h"
#include "core/KvoStudyRange.h"
#include "core/db/Clause.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace {

using KvoStudyRange::Cursor;

class StudyCursorWalkTest : public StudyFixture {
protected:
    // Many windows' worth, and not a multiple of a page.
    static constexpr int kRows = 6 * Cursor::kWindowKeys + 37;

    void SetUp() override {
        StudyFixture::SetUp();
        // Rows made by one statement: some without a paper, an order number or a random number,
        // many sharing them, so that the ties and the empty values of every order are walked.
        ASSERT_GT(
            m_db.exec(
                QStringLiteral(
                    "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                    " INSERT INTO 总题库 (发表号, 试卷号, 排序, 难度, 性质, 问题, 随机数, 答案)"
                    " SELECT printf('W%05d', i), CASE WHEN i % 17 = 0 THEN NULL ELSE 'P' || (i % 7) END,"
                    " CASE WHEN i % 5 = 0 THEN NULL ELSE i % 40 END, CASE WHEN i % 3 = 0 THEN NULL ELSE i % 4 END,"
                    " '2', 'q' || i, CASE WHEN i % 11 = 0 THEN NULL WHEN i % 13 = 0 THEN 0.5 ELSE (i * 7919 % 10007) / 10007.0 END, 'A'"
                    " FROM n"),
                {kRows}),
            0)
            << m_db.lastError().toStdString();
    }

    // The keys of the whole bank in the order, as SQLite sorts them.
    QStringList expected(const QString& order) {
        QStringList ids;
        for (const db::Row& r :
             m_db.query(QStringLiteral("SELECT 发表号 FROM 总题库 ORDER BY ") + order + QStringLiteral(", rowid")))
            ids << r.at(0).toString();
        return ids;
    }

    static QString idAt(Cursor& c, int position) {
        c.moveTo(position);
        return c.current().value(QStringLiteral("发表号")).toString();
    }
};

TEST_F(StudyCursorWalkTest, OrdersWalkAsSortedForwardsBackwardsAndAfterJumpsHoldingAWindow) {
    const char* orders[] = {"试卷号, 排序, 发表号", "难度 DESC, 排序 ASC, 发表号", "发表号", ""};
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        const QString orderBy = QString::fromUtf8(order);
        const QStringList want = expected(orderBy.isEmpty() ? QStringLiteral("rowid") : orderBy);
        ASSERT_EQ(want.size(), kRows);
        Cursor c;
        Cursor::Plan plan;
        plan.orderBy = orderBy;
        plan.columns = QStringLiteral("发表号");
        ASSERT_TRUE(c.open(plan)) << c.lastError().toStdString();
        ASSERT_EQ(c.count(), kRows);
        QStringList forward;
        int mostHeld = 0;
        for (int p = 0; p < kRows; ++p) {
            forward << idAt(c, p);
            mostHeld = std::max(mostHeld, c.heldKeys());
        }
        EXPECT_EQ(forward, want);
        EXPECT_LE(mostHeld, Cursor::kWindowKeys);
        // A page a query, a few more where a page ends inside a run of equal values.
        EXPECT_LE(c.keyQueries(), 4 * (kRows / Cursor::kPageKeys + 1));

        QStringList backward;
        for (int p = kRows - 1; p >= 0; --p) backward.prepend(idAt(c, p));
        EXPECT_EQ(backward, want);
        EXPECT_LE(c.heldKeys(), Cursor::kWindowKeys);

        // Far jumps, each from the nearest known place.
        for (const int p : {kRows - 1, kRows / 2, 3, kRows / 2 + 1, kRows - 2, 0, Cursor::kWindowKeys * 3 + 5}) {
            EXPECT_EQ(idAt(c, p), want[p]) << p;
            EXPECT_LE(c.heldKeys(), Cursor::kWindowKeys) << p;
        }
    }
}

TEST_F(StudyCursorWalkTest, EveryDirectionSeeksTheIndexAcrossChangesOfTheLeadingValue) {
    // A page that crosses to the next value of the order's first column, going towards the empty
    // values, seeks the index instead of reading all that lies before it: a whole walk towards
    // the empty values costs about what the walk the other way does (counted in engine steps).
    const char* orders[] = {"试卷号, 排序, 发表号", "试卷号 DESC, 排序 DESC, 发表号 DESC", "排序, 发表号"};
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        Cursor c;
        Cursor::Plan plan;
        plan.orderBy = QString::fromUtf8(order);
        plan.columns = QStringLiteral("发表号");
        ASSERT_TRUE(c.open(plan)) << c.lastError().toStdString();
        qint64 steps = 0;
        c.connection().setProgressHandler(10, [&steps] {
            ++steps;
            return false;
        });
        qint64 walk[2] = {0, 0};
        for (const bool forward : {true, false}) {
            steps = 0;
            for (int i = 0; i < kRows; ++i) EXPECT_FALSE(idAt(c, forward ? i : kRows - 1 - i).isEmpty());
            walk[forward ? 0 : 1] = steps;
        }
        c.connection().setProgressHandler(0, {});
        ASSERT_GT(std::min(walk[0], walk[1]), 0);
        EXPECT_LE(2 * std::max(walk[0], walk[1]), 3 * std::min(walk[0], walk[1]))
            << "forwards " << walk[0] << ", backwards " << walk[1];
    }
}

// What several openings of the random order over one range showed: each a whole pass.
struct RandomPasses {
    QStringList range;              // the range's questions in the order they were added
    std::vector<QStringList> orders;
};

// Opens the random order over filter `openings` times and walks each pass; checks on the way
// that each pass holds every question of the range once and stays while the cursor is open.
RandomPasses walkRandomOpenings(db::Db& db, const db::Clause& filter, int openings) {
    RandomPasses out;
    for (const db::Row& r : db.query(QStringLiteral("SELECT 发表号 FROM 总题库") + db::WhereText(filter) +
                                         QStringLiteral(" ORDER BY rowid"),
                                     filter.params))
        out.range << r.at(0).toString();
    const QSet<QString> all(out.range.begin(), out.range.end());
    Cursor::Plan plan;
    plan.filter = filter;
    plan.shuffled = true;
    plan.columns = QStringLiteral("发表号");
    for (int opening = 0; opening < openings; ++opening) {
        Cursor c;
        EXPECT_TRUE(c.open(plan)) << c.lastError().toStdString();
        EXPECT_EQ(c.count(), out.range.size());
        QStringList pass;
        for (int p = 0; p < c.count(); ++p) {
            c.moveTo(p);
            pass << c.current().value(QStringLiteral("发表号")).toString();
            EXPECT_LE(c.heldKeys(), Cursor::kWindowKeys);
        }
        EXPECT_EQ(pass.size(), all.size());
        EXPECT_EQ(QSet<QString>(pass.begin(), pass.end()), all) << "each question once a pass";
        // A page of keys a query, however the range sits among the table's ids.
        EXPECT_LE(c.keyQueries(), 4 * (c.count() / Cursor::kPageKeys + 1));
        // The same order backwards and by far jumps while the cursor is open.
        for (int p = c.count() - 1; p >= 0; p -= 7) {
            c.moveTo(p);
            EXPECT_EQ(c.current().value(QStringLiteral("发表号")).toString(), pass.value(p)) << p;
        }
        for (const int p : {c.count() - 1, c.count() / 3, 1, c.count() - Cursor::kWindowKeys - 3}) {
            c.moveTo(p);
            EXPECT_EQ(c.current().value(QStringLiteral("发表号")).toString(), pass.value(p)) << p;
        }
        out.orders.push_back(pass);
    }
    return out;
}

// The questions whose successor (the one shown right after, wrapping round) is the same in
// both orders: all of them for two rotations of one cycle, about one for two random orders.
int sharedSuccessors(const QStringList& a, const QStringList& b) {
    QHash<QString, QString> next;
    for (int i = 0; i < a.size(); ++i) next.insert(a[i], a[(i + 1) % a.size()]);
    int shared = 0;
    for (int i = 0; i < b.size(); ++i) shared += next.value(b[i]) == b[(i + 1) % b.size()] ? 1 : 0;
    return shared;
}

// Each opening draws a fresh random order of the range, whatever 随机数 holds: nothing (as the
// editor and the import leave it), 0 (as a download leaves it) or distinct values; on a small
// range, read whole, and on a whole bank larger than that, walked by the permutation of its ids.
void expectFreshRandomOrders(db::Db& db, const db::Clause& filter) {
    const char* stored[] = {"NULL", "0", "(rowid * 7919 % 10007) / 10007.0"};
    for (const char* value : stored) {
        SCOPED_TRACE(value);
        ASSERT_GE(db.exec(QStringLiteral("UPDATE 总题库 SET 随机数 = ") + QString::fromUtf8(value)), 0);
        const RandomPasses seen = walkRandomOpenings(db, filter, 4);
        ASSERT_EQ(seen.orders.size(), 4u);
        const int n = static_cast<int>(seen.range.size());
        ASSERT_GT(n, 100);
        QStringList reversed = seen.range;
        std::reverse(reversed.begin(), reversed.end());
        QSet<QString> firsts, successorsOfFirstAdded;
        for (std::size_t i = 0; i < seen.orders.size(); ++i) {
            const QStringList& order = seen.orders[i];
            EXPECT_NE(order, seen.range) << "never the order the questions were added in";
            EXPECT_NE(order, reversed);
            EXPECT_LT(sharedSuccessors(seen.range, order), n / 10) << "not the insertion order from elsewhere";
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_LT(sharedSuccessors(seen.orders[j], order), n / 10)
                    << "openings " << j << " and " << i << " differ by more than a rotation";
            firsts.insert(order.first());
            const int k = static_cast<int>(order.indexOf(seen.range.first()));
            successorsOfFirstAdded.insert(order.value((k + 1) % n));
        }
        EXPECT_GT(firsts.size(), 1) << "the first question is not fixed";
        EXPECT_GT(successorsOfFirstAdded.size(), 1) << "a question's successor is not fixed";
    }
}

TEST_F(StudyCursorWalkTest, RandomOrderIsFreshEachOpeningOnASmallRangeWhateverTheStoredValues) {
    ASSERT_LE(kRows, Cursor::kDealtKeys);
    {
        SCOPED_TRACE("the whole bank");
        expectFreshRandomOrders(m_db, {});
    }
    SCOPED_TRACE("a paper");
    expectFreshRandomOrders(m_db, {QStringLiteral("试卷号 = ?"), {QStringLiteral("P3")}});
}

TEST_F(StudyCursorWalkTest, RandomOrderIsFreshEachOpeningOnALargeRangeWhateverTheStoredValues) {
    // More questions than a range read whole, some deleted so that the table's ids have gaps.
    const int more = Cursor::kDealtKeys + 1500;
    ASSERT_GT(m_db.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)"
                                       " INSERT INTO 总题库 (发表号, 试卷号, 性质, 问题, 答案)"
                                       " SELECT printf('L%05d', i), 'L' || (i % 9), '2', 'q' || i, 'A' FROM n"),
                        {more}),
              0);
    ASSERT_GT(m_db.exec(QStringLiteral("DELETE FROM 总题库 WHERE rowid % 10 = 3")), 0);
    {
        SCOPED_TRACE("the whole bank");
        expectFreshRandomOrders(m_db, {});
    }
    SCOPED_TRACE("a range of most of the bank");
    const db::Clause most{QStringLiteral("试卷号 <> ?"), {QStringLiteral("L0")}};
    ASSERT_GT(m_db.query(QStringLiteral("SELECT count(*) FROM 总题库 WHERE 试卷号 <> 'L0'")).scalar().toInt(),
              Cursor::kDealtKeys);
    expectFreshRandomOrders(m_db, most);
}

// Answers counted while the view is open move the answered rows in the index of the orders on
// the counts; the walk still goes in the order the range had at opening.
class StudyCursorAnswerTest : public StudyCursorWalkTest {
protected:
    void SetUp() override {
        StudyCursorWalkTest::SetUp();
        resetCounts();
    }
    // Counts with ties and empty values, so that an answer moves a row across many others.
    void resetCounts() {
        ASSERT_GT(
            m_db.exec(QStringLiteral("UPDATE 总题库 SET 答题数 = CASE WHEN rowid % 9 = 0 THEN NULL ELSE rowid % 4 END,"
                                     " 答对数 = CASE WHEN rowid % 7 = 0 THEN NULL ELSE rowid % 3 END")),
            0);
    }
    // The orders whose columns an answer writes, and one it leaves alone.
    static QStringList orders() {
        return {KvoLocal::BuildStudyOrder(QStringLiteral("难点")), KvoLocal::BuildStudyOrder(QStringLiteral("陌生")),
                QStringLiteral("答对数 DESC, 答题数 DESC"), KvoLocal::BuildStudyOrder(QStringLiteral("顺序"))};
    }
};

TEST_F(StudyCursorAnswerTest, QuestionsAnsweredDuringTheWalkKeepTheirPlaces) {
    for (const QString& order : orders()) {
        SCOPED_TRACE(order.toStdString());
        const QStringList want = expected(order);
        Cursor c;
        Cursor::Plan plan;
        plan.orderBy = order;
        plan.columns = QStringLiteral("发表号");
        ASSERT_TRUE(c.open(plan)) << c.lastError().toStdString();
        ASSERT_EQ(c.count(), kRows);
        // As the view answers: the place is kept, then the counts are written.
        int answers = 0;
        auto answer = [&](int position, bool right) {
            c.keepPlaceOfCurrent();
            ASSERT_TRUE(KvoLocal::AddAnswerCount(KvoMain::DatabaseFile, KvoMain::DatabasePassword,
                                                 KvoQuestionStore::Table(), idAt(c, position), right));
            ++answers;
        };
        QStringList forward;
        for (int p = 0; p < kRows; ++p) {
            forward << idAt(c, p);
            if (p % 9 == 0) answer(p, p % 2 == 0);
        }
        EXPECT_EQ(forward, want);
        // Backwards, answering some again and some for the first time.
        QStringList backward;
        for (int p = kRows - 1; p >= 0; --p) {
            backward.prepend(idAt(c, p));
            if (p % 13 == 0) answer(p, true);
        }
        EXPECT_EQ(backward, want);
        for (const int p : {kRows - 1, kRows / 2, 3, kRows / 2 + 1, kRows - 2, 0, Cursor::kWindowKeys * 3 + 5})
            EXPECT_EQ(idAt(c, p), want[p]) << p;
        EXPECT_LE(c.heldKeys(), Cursor::kWindowKeys);
        EXPECT_LE(c.keptPlaces(), answers);
        // The answers did move the rows of the orders on the counts.
        if (order.contains(QStringLiteral("答"))) {
            EXPECT_NE(expected(order), want);
        }
        // A new opening walks the order as it is now.
        Cursor again;
        ASSERT_TRUE(again.open(plan));
        QStringList now;
        for (int p = 0; p < kRows; ++p) now << idAt(again, p);
        EXPECT_EQ(now, expected(order));
        resetCounts();
    }
}

TEST_F(StudyCursorAnswerTest, TheViewShowsEachQuestionOnceWhileAnsweringInDifficultOrder) {
    // Answers given in the view, a right and a wrong one in turn, over a range of several
    // windows: forwards and back, every question once, in the order the range had at opening.
    ASSERT_GT(m_db.exec(QStringLiteral("UPDATE 总题库 SET 选A = 'a', 选B = 'b', 选C = 'c', 选D = 'd'")), 0);
    const QString where = QStringLiteral("试卷号 IS NULL OR 试卷号 IN ('P1', 'P2')");
    for (const QString& order : orders()) {
        SCOPED_TRACE(order.toStdString());
        QStringList want;
        for (const db::Row& r : m_db.query(QStringLiteral("SELECT 发表号 FROM 总题库 WHERE ") + where +
                                           QStringLiteral(" ORDER BY ") + order + QStringLiteral(", rowid")))
            want << r.at(0).toString();
        ASSERT_GT(want.size(), Cursor::kWindowKeys + Cursor::kPageKeys);
        KvoMain::StudyQuery = {{QStringLiteral("WHERE ") + where, {}}, order};
        open();
        int answered = 0;
        QStringList forward;
        for (int i = 0; i < want.size(); ++i) {
            if (i > 0) m_view->MoveNext();
            forward << m_view->QuestionId();
            if (i % 2 == 0) {
                click(letter(i % 4 == 0 ? u'A' : u'B'));
                answered += m_view->Answered() ? 1 : 0;
            }
        }
        EXPECT_EQ(forward, want);
        EXPECT_EQ(answered, (want.size() + 1) / 2);
        QStringList backward{m_view->QuestionId()};
        for (int i = 1; i < want.size(); ++i) {
            m_view->MovePrevious();
            backward.prepend(m_view->QuestionId());
            if (i % 3 == 0) click(letter(u'A'));
        }
        EXPECT_EQ(backward, want);
        m_view.reset();
        resetCounts();
    }
}

TEST_F(StudyCursorWalkTest, AFilteredRangeWalksOnlyItsRows) {
    Cursor::Plan plan;
    plan.filter = {QStringLiteral("试卷号 = ?"), {QStringLiteral("P3")}};
    plan.orderBy = QStringLiteral("试卷号, 排序, 发表号");
    plan.columns = QStringLiteral("发表号");
    const QStringList want = [this] {
        QStringList ids;
        for (const db::Row& r : m_db.query(
                 QStringLiteral("SELECT 发表号 FROM 总题库 WHERE 试卷号 = 'P3' ORDER BY 试卷号, 排序, 发表号, rowid")))
            ids << r.at(0).toString();
        return ids;
    }();
    for (const bool shuffled : {false, true}) {
        SCOPED_TRACE(shuffled);
        plan.shuffled = shuffled;
        Cursor c;
        ASSERT_TRUE(c.open(plan));
        ASSERT_EQ(c.count(), want.size());
        QStringList seen;
        for (int p = 0; p < c.count(); ++p) seen << idAt(c, p);
        if (!shuffled) {
            EXPECT_EQ(seen, want);
        }
        seen.sort();
        QStringList sorted = want;
        sorted.sort();
        EXPECT_EQ(seen, sorted);
    }
}

TEST_F(StudyCursorWalkTest, AnOrderOnAColumnThatIsNotThereDoesNotOpen) {
    Cursor::Plan plan;
    plan.orderBy = QStringLiteral("发表号; DROP TABLE 总题库");
    Cursor c;
    EXPECT_FALSE(c.open(plan));
    EXPECT_FALSE(c.lastError().isEmpty());
}

}  // namespace
