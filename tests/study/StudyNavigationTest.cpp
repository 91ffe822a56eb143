// Moving through the study selection: the position display, the typed jump, the wrap at the
// end with its message, the stop at the start and the key map.
#include "StudyFixture.h"

namespace {

class StudyNavigationTest : public StudyFixture {
protected:
    // The label lblLabels(9) shows the current question's 发表号, so at position n it should read
    // id(n); id(3) is "Q03", padded to two digits the way addMany names its questions.
    QString shownId() { return lbl(9)->text(); }
    static QString id(int n) { return QStringLiteral("Q%1").arg(n, 2, 10, QLatin1Char('0')); }
};

TEST_F(StudyNavigationTest, PositionDisplayFollowsEveryMove) {
    addMany(10);
    open();
    EXPECT_EQ(m_view->Count(), 10);
    EXPECT_EQ(label(u"LabJiLu"_qs)->text(), u"/10"_qs);
    // Every place that shows the position must agree after a move: the view's own count, the id
    // label, the typed-number box, label 11, the caption of dcButNum and the question text that
    // addMany wrote as 第n题.
    auto expectAt = [this](int n) {
        EXPECT_EQ(m_view->Position(), n);
        EXPECT_EQ(shownId(), id(n));
        EXPECT_EQ(child<QLineEdit>(u"TextJiLu"_qs)->text(), QString::number(n));
        EXPECT_EQ(lbl(11)->text(), QString::number(n));
        EXPECT_EQ(button("dcButNum")->text(), QString::number(n));
        EXPECT_EQ(rich(1)->Text(), QStringLiteral("第%1题").arg(n));
    };
    expectAt(1);
    click(button("cmdNext"));
    expectAt(2);
    // A click on dcButNum, and then one on the LabJiLu label, each step forward one question like
    // cmdNext: here from 2 to 3, then from 3 to 4.
    click(button("dcButNum"));
    expectAt(3);
    click(label(u"LabJiLu"_qs));
    expectAt(4);
    click(button("cmdPrevious"));
    expectAt(3);
    click(button("cmdLast"));
    expectAt(10);
    click(button("cmdFirst"));
    expectAt(1);
}

TEST_F(StudyNavigationTest, TypedNumberIsTheTargetOfTheNextMove) {
    addMany(10);
    open();
    const struct {
        const char* typed;
        int shows;
    } cases[] = {
        {"7", 7},    {"0", 4},   {"-2", 4},  {"11", 4},  {"3", 4}, {"abc", 4},
        {"7abc", 7}, {"2.5", 2}, {"3.5", 4}, {"10", 10}, {"", 4},
    };
    // Each case starts at position 3, so a valid number from 1 to 10 is jumped to, and anything
    // else gives a plain step to 4. Only the leading digits count: "7abc" goes to 7 and "2.5" to
    // 2, but "3.5" reads as 3, the current position, so it steps on to 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // The start is rebuilt for every case because the move in the previous case left the view
        // elsewhere.
        m_view->MoveFirst();
        m_view->MoveNext();
        m_view->MoveNext();
        ASSERT_EQ(m_view->Position(), 3);
        child<QLineEdit>(u"TextJiLu"_qs)->setText(QString::fromLatin1(c.typed));
        // PageDown is the next move, so it reads the typed number just as cmdNext does.
        key(Qt::Key_PageDown);
        EXPECT_EQ(m_view->Position(), c.shows);
        EXPECT_EQ(shownId(), id(c.shows));
    }
}

TEST_F(StudyNavigationTest, NextWrapsToTheFirstWithAMessagePreviousStops) {
    addMany(3);
    Prompts::ScopedScript script;
    open();
    // At the first question, Previous stays put and shows no prompt.
    click(button("cmdPrevious"));
    EXPECT_EQ(m_view->Position(), 1);
    EXPECT_EQ(script->count(), 0) << "no message and no wrap to the end";

    // From the last question, a valid typed number takes precedence over the wrap, so there is no
    // end-of-data prompt.
    m_view->MoveLast();
    child<QLineEdit>(u"TextJiLu"_qs)->setText(u"2"_qs);
    m_view->MoveNext();
    EXPECT_EQ(m_view->Position(), 2) << "a valid typed number jumps without a message";
    EXPECT_EQ(script->count(), 0);

    // Without a new typed number, Next from the last question wraps to the first and shows one
    // OK-only prompt.
    m_view->MoveLast();
    click(button("cmdNext"));
    EXPECT_EQ(m_view->Position(), 1);
    EXPECT_EQ(shownId(), id(1));
    ASSERT_EQ(script->count(), 1);
    EXPECT_EQ(script->last().text, u"已经到达了数据库尾部！将自动跳转到第一题。"_qs);
    EXPECT_EQ(script->last().buttons, Prompts::Buttons::Ok);
}

// With one question, Next still counts as reaching the end: it gives one prompt and lands on the
// same question. Previous stays there without a prompt.
TEST_F(StudyNavigationTest, SingleQuestionStaysOnItself) {
    addMany(1);
    Prompts::ScopedScript script;
    open();
    m_view->MoveNext();
    EXPECT_EQ(m_view->Position(), 1);
    EXPECT_EQ(script->count(), 1);
    m_view->MovePrevious();
    EXPECT_EQ(m_view->Position(), 1);
    EXPECT_EQ(script->count(), 1);
}

TEST_F(StudyNavigationTest, KeyMap) {
    addMany(6);
    open();
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int from, to;
    } cases[] = {
        {Qt::Key_PageDown, Qt::NoModifier, 3, 4},
        {Qt::Key_PageUp, Qt::NoModifier, 3, 2},
        {Qt::Key_PageDown, Qt::ControlModifier, 3, 6},
        {Qt::Key_PageUp, Qt::ControlModifier, 3, 1},
        {Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier, 3, 4},
        {Qt::Key_PageUp, Qt::ControlModifier | Qt::AltModifier, 3, 2},
        {Qt::Key_Home, Qt::NoModifier, 3, 1},
        {Qt::Key_End, Qt::NoModifier, 3, 6},
        {Qt::Key_Return, Qt::NoModifier, 3, 4},
        {Qt::Key_Enter, Qt::KeypadModifier, 3, 4},
        {Qt::Key_A, Qt::NoModifier, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(c.key | c.mods).toString().toStdString());
        m_view->MoveFirst();
        m_view->MoveNext();
        m_view->MoveNext();
        ASSERT_EQ(m_view->Position(), c.from);
        key(c.key, c.mods);
        EXPECT_EQ(m_view->Position(), c.to);
        EXPECT_TRUE(m_view->isVisible()) << "no key closes the view";
    }
    // The keys reach the view from any of its controls, the position box included.
    QLineEdit* box = child<QLineEdit>(u"TextJiLu"_qs);
    // End typed into the line edit still reaches the view and moves to the last question.
    m_view->MoveFirst();
    QTest::keyClick(box, Qt::Key_End);
    EXPECT_EQ(m_view->Position(), 6);
}

TEST_F(StudyNavigationTest, EnterSubmitsWhileTheAnswerFrameIsShown) {
    // 排序 1 puts this fill-in question (性质 14) before addMany's Q01 at 排序 10, so it is at position
    // 1 when the view opens.
    StudyQuestion fill;
    fill.发表号 = u"Q1"_qs;
    fill.性质 = 14;
    fill.答案 = "3";
    fill.排序 = 1;
    add(fill);
    addMany(2);
    open();
    child<RichTextBox>(u"TextHuiDa"_qs)->setText(u"3"_qs);
    // While the answer frame is shown, the first Return submits and does not move. The second one,
    // after the frame has gone, steps to position 2.
    key(Qt::Key_Return);
    EXPECT_TRUE(m_view->Answered());
    EXPECT_EQ(m_view->Position(), 1);
    key(Qt::Key_Return);
    EXPECT_EQ(m_view->Position(), 2) << "the answer frame is gone: Enter moves on";
}

TEST_F(StudyNavigationTest, EscAndTheHideButtonHideTheSolution) {
    StudyQuestion q;
    q.发表号 = u"Q1"_qs;
    q.解答 = u"解释"_qs;
    add(q);
    open();
    // Ticking any choice answers the question, which shows the solution frame with its 解答.
    click(letter(u'A'));
    QGroupBox* solution = frame("FrameDaAn");
    ASSERT_FALSE(solution->isHidden());
    // Esc hides only the solution and leaves the view open.
    key(Qt::Key_Escape);
    EXPECT_TRUE(solution->isHidden());
    EXPECT_TRUE(m_view->isVisible());
    click(rich(1));
    EXPECT_FALSE(solution->isHidden()) << "a click on the question shows it again";
    click(button("dcButClose"));
    EXPECT_TRUE(solution->isHidden());
}

}  // namespace
