// A study range larger than the keys the view reads up front: the first question shows after
// one page of keys, and the last question, a typed jump and the wrap at the end stay exact;
// the random order shows every question once per pass, in an order fixed while the view is
// open and new for the next view.
#include "StudyFixture.h"

#include "core/KvoStudyRange.h"

#include <QSet>

namespace {

using KvoStudyRange::Cursor;

class StudyLargeRangeTest : public StudyFixture {
protected:
    // More than twice what is read up front, and not a multiple of it.
    static constexpr int kQuestions = 2 * Cursor::kPageKeys + 5;

    void SetUp() override {
        StudyFixture::SetUp();
        db::Transaction tx(m_db);
        addMany(kQuestions);
        ASSERT_TRUE(tx.commit());
    }
    QString shownId() { return lbl(9)->text(); }
    static QString id(int n) { return QStringLiteral("Q%1").arg(n, 2, 10, QLatin1Char('0')); }
    void typeTarget(int n) { child<QLineEdit>(u"TextJiLu"_qs)->setText(QString::number(n)); }
};

TEST_F(StudyLargeRangeTest, OrderedRangeMovesToItsEndJumpsAndWrapsBeforeTheRestIsRead) {
    Prompts::ScopedScript script;
    open();
    EXPECT_EQ(m_view->Count(), kQuestions);
    EXPECT_EQ(label(u"LabJiLu"_qs)->text(), QStringLiteral("/%1").arg(kQuestions));
    EXPECT_EQ(m_view->StudyCursor().heldKeys(), Cursor::kPageKeys) << "only the first keys before the first question";
    EXPECT_EQ(shownId(), id(1));

    // A typed jump past the keys read.
    typeTarget(Cursor::kPageKeys + 30);
    click(button("cmdNext"));
    EXPECT_EQ(m_view->Position(), Cursor::kPageKeys + 30);
    EXPECT_EQ(shownId(), id(Cursor::kPageKeys + 30));

    click(button("cmdLast"));
    EXPECT_EQ(m_view->Position(), kQuestions);
    EXPECT_EQ(shownId(), id(kQuestions));
    EXPECT_EQ(child<QLineEdit>(u"TextJiLu"_qs)->text(), QString::number(kQuestions));
    EXPECT_EQ(script->count(), 0);

    click(button("cmdNext"));
    ASSERT_EQ(script->count(), 1);
    EXPECT_EQ(script->last().text, u"已经到达了数据库尾部！将自动跳转到第一题。"_qs);
    EXPECT_EQ(m_view->Position(), 1);
    EXPECT_EQ(shownId(), id(1));
    click(button("cmdPrevious"));
    EXPECT_EQ(m_view->Position(), 1);
    EXPECT_LE(m_view->StudyCursor().heldKeys(), Cursor::kWindowKeys);
}

TEST_F(StudyLargeRangeTest, OrderedRangeStepsThroughEveryQuestionInOrder) {
    open();
    for (int n = 1; n <= kQuestions; ++n) {
        SCOPED_TRACE(n);
        ASSERT_EQ(m_view->Position(), n);
        ASSERT_EQ(shownId(), id(n));
        ASSERT_EQ(rich(1)->Text(), QStringLiteral("第%1题").arg(n));
        if (n < kQuestions) m_view->MoveNext();
    }
}

TEST_F(StudyLargeRangeTest, RandomOrderShowsEveryQuestionOncePerPassFixedWhileOpenNewNextTime) {
    KvoMain::StudyQuery.shuffled = true;
    Prompts::ScopedScript script;
    auto pass = [&] {
        QStringList order;
        for (int n = 1; n <= kQuestions; ++n) {
            EXPECT_EQ(m_view->Position(), n);
            order << shownId();
            click(button("cmdNext"));
        }
        return order;
    };
    open();
    EXPECT_EQ(m_view->Count(), kQuestions);
    EXPECT_EQ(m_view->StudyCursor().heldKeys(), Cursor::kPageKeys)
        << "the first question is found without reading the range";
    const QStringList first = pass();
    EXPECT_EQ(script->count(), 1) << "the wrap after the last question says so";
    QSet<QString> all;
    for (int n = 1; n <= kQuestions; ++n) all.insert(id(n));
    EXPECT_EQ(QSet<QString>(first.begin(), first.end()), all);
    EXPECT_EQ(first.size(), kQuestions) << "each question once";
    EXPECT_EQ(pass(), first) << "the order stays while the view is open";

    // A jump and the last question land where the first pass showed them.
    typeTarget(kQuestions - 3);
    click(button("cmdNext"));
    EXPECT_EQ(shownId(), first[kQuestions - 4]);
    click(button("cmdLast"));
    EXPECT_EQ(shownId(), first.last());

    m_view.reset();
    open();
    QStringList second;
    for (int n = 1; n <= kQuestions; ++n) {
        second << shownId();
        m_view->MoveNext();
    }
    EXPECT_EQ(QSet<QString>(second.begin(), second.end()), all);
    EXPECT_NE(second, first) << "a new view draws a new order";
}

TEST_F(StudyLargeRangeTest, RandomOrderStaysWholeStepByStep) {
    KvoMain::StudyQuery.shuffled = true;
    open();
    QSet<QString> seen;
    for (int n = 1; n <= kQuestions; ++n) {
        seen.insert(shownId());
        m_view->MoveNext();
    }
    EXPECT_EQ(seen.size(), kQuestions);
}

}  // namespace
