// The study cursor over a range many times larger than what it holds: every order walks the
// same keys as the plain ORDER BY of the order (rows with empty order values and ties among
// them too), forwards, backwards and after far jumps, while the keys held and the key queries
// stay bounded by the moves; the random order shows each question once per pass and starts
// elsewhere on the next opening.
#include "StudyFixture.h"

#include "core/KvoStudyRange.h"

#include <QSet>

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

TEST_F(StudyCursorWalkTest, RandomOrderShowsEachQuestionOncePerPassInBothDirectionsAndStartsElsewhereNextTime) {
    Cursor::Plan plan;
    plan.shuffled = true;
    plan.columns = QStringLiteral("发表号");
    QString lastFirst;
    for (int opening = 0; opening < 3; ++opening) {
        SCOPED_TRACE(opening);
        Cursor c;
        ASSERT_TRUE(c.open(plan)) << c.lastError().toStdString();
        QStringList pass;
        for (int p = 0; p < kRows; ++p) {
            pass << idAt(c, p);
            ASSERT_LE(c.heldKeys(), Cursor::kWindowKeys);
        }
        EXPECT_EQ(QSet<QString>(pass.begin(), pass.end()).size(), kRows) << "each question once";
        EXPECT_FALSE(pass.contains(QString()));
        EXPECT_NE(pass.first(), lastFirst) << "a new opening starts elsewhere";
        lastFirst = pass.first();
        // The same order again, backwards and by jumps: it stays while the cursor is open.
        QStringList backward;
        for (int p = kRows - 1; p >= 0; --p) backward.prepend(idAt(c, p));
        EXPECT_EQ(backward, pass);
        for (const int p : {kRows - 1, kRows / 3, 1, kRows - Cursor::kWindowKeys - 3})
            EXPECT_EQ(idAt(c, p), pass[p]) << p;
        EXPECT_LE(c.heldKeys(), Cursor::kWindowKeys);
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
