// Long texts in the study view: a word wider than its box wraps anywhere; a text up to the
// view's bound is shown whole, a longer one (a megabyte, one unbroken word among them) its
// beginning with a note, in time that does not grow with the text (bench_study's
// BM_StudyLongText measures the time itself).
#include "DoublingTimes.h"
#include "StudyFixture.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>

namespace {

class StudyLongTextTest : public StudyFixture {};

TEST_F(StudyLongTextTest, AWordWiderThanTheBoxWrapsAnywhere) {
    for (const int letters : {120, 400, 5000}) {
        SCOPED_TRACE(letters);
        m_db.exec(QStringLiteral("DELETE FROM 总题库"));
        StudyQuestion q;
        q.发表号 = QStringLiteral("Q1");
        q.问题 = QStringLiteral("开头 ") + QString(letters, QLatin1Char('W')) + QStringLiteral(" 结尾");
        add(q);
        open();
        RichTextBox* box = rich(1);
        ASSERT_NE(box, nullptr);
        // Nothing sticks out sideways: the word is broken into lines inside the box.
        EXPECT_LE(box->document()->documentLayout()->documentSize().width(), box->viewport()->width() + 1);
        EXPECT_GT(box->document()->documentLayout()->documentSize().height(), 3 * box->fontMetrics().height());
        EXPECT_EQ(box->horizontalScrollBar()->maximum(), 0);
        m_view.reset();
    }
}

TEST_F(StudyLongTextTest, OrdinaryTextStillBreaksBetweenWords) {
    StudyQuestion q;
    q.发表号 = QStringLiteral("Q1");
    q.问题 = QStringLiteral("the quick brown fox jumps over the lazy dog ").repeated(30);
    add(q);
    open();
    EXPECT_EQ(rich(1)->wordWrapMode(), QTextOption::WrapAtWordBoundaryOrAnywhere);
}

TEST_F(StudyLongTextTest, ATextUpToTheBoundIsShownWholeAndALongerOneItsBeginningWithANote) {
    const QString rtfHead =
        QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 宋体;}}\\f0\\fs28 ");
    const int bound = FrmKuanPing::kShownCharacters;
    const QString chinese = QString(bound, QChar(u'字'));
    const struct {
        const char* what;
        QString stored;
        QString shown;
    } cases[] = {
        {"plain, at the bound", QString(bound, QLatin1Char('x')), QString(bound, QLatin1Char('x'))},
        {"RTF, at the bound", rtfHead + chinese + QStringLiteral("\\par}"), chinese},
        {"RTF in escapes, one over", rtfHead + QStringLiteral("\\'d7\\'d6").repeated(bound + 1) + QStringLiteral("\\par}"),
         chinese + RichTextBox::LongTextNote},
        {"plain lines, 2.1 million", QStringLiteral("第一行\r\n") + QString(2100000, QLatin1Char('y')),
         (QStringLiteral("第一行\r\n") + QString(2100000, QLatin1Char('y'))).left(bound) + RichTextBox::LongTextNote},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_db.exec(QStringLiteral("DELETE FROM 总题库"));
        StudyQuestion q;
        q.发表号 = QStringLiteral("Q1");
        add(q);
        ASSERT_EQ(m_db.exec(QStringLiteral("UPDATE 总题库 SET 问题 = ?, 解答 = ? WHERE 发表号 = 'Q1'"), {c.stored, c.stored}), 1);
        open();
        EXPECT_EQ(rich(1)->Text(), c.shown);
        m_view.reset();
    }
}

TEST_F(StudyLongTextTest, AMegabyteOfQuestionTextShowsItsBeginningInTimeThatDoesNotGrowWithIt) {
    const struct {
        const char* what;
        QChar letter;
        int megabyte;  // characters of a megabyte of it
        bool rtf;
    } cases[] = {
        {"one word of letters, RTF", QLatin1Char('x'), 1000000, true},
        {"one word of letters, plain", QLatin1Char('x'), 1000000, false},
        {"Chinese, RTF", QChar(u'字'), 1000000 / 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Shows the question of `size` characters after a short one and moves back off it; the
        // processor seconds of both moves, each with its layout and paint.
        const auto showAndLeave = [&](int size) {
            m_db.exec(QStringLiteral("DELETE FROM 总题库"));
            addMany(1);
            StudyQuestion q;
            q.发表号 = QStringLiteral("Q2");
            q.排序 = 100;
            add(q);
            const QString text(size, c.letter);
            const QString stored = c.rtf ? QStringLiteral(
                                               "{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 "
                                               "宋体;}}\\f0\\fs28 ") +
                                               text + QStringLiteral("\\par}")
                                         : text;
            EXPECT_EQ(m_db.exec(QStringLiteral("UPDATE 总题库 SET 问题 = ? WHERE 发表号 = 'Q2'"), {stored}), 1);
            open();
            QApplication::processEvents();
            double seconds = threadCpuSeconds();
            m_view->MoveNext();
            QApplication::processEvents();  // the layout and the first paint
            m_view->repaint();
            seconds = threadCpuSeconds() - seconds;
            EXPECT_EQ(m_view->QuestionId(), QStringLiteral("Q2"));
            // Its beginning, and the note that there is more (the whole of a megabyte, laid
            // out, held the window up for seconds).
            EXPECT_EQ(rich(1)->Text(), text.left(FrmKuanPing::kShownCharacters) + RichTextBox::LongTextNote);
            const double back = threadCpuSeconds();
            m_view->MovePrevious();
            QApplication::processEvents();
            seconds += threadCpuSeconds() - back;
            EXPECT_EQ(m_view->QuestionId(), QStringLiteral("Q01"));
            m_view.reset();
            return seconds;
        };
        // A megabyte and two: below a megabyte the time of a long word steps up once (the text
        // engine's buffers outgrow the caches), which says nothing about how it grows.
        const DoublingTimes t = timeDoublingWithin(3.0, c.megabyte, showAndLeave);
        EXPECT_LE(t.ratio(), 3.0) << "a megabyte in " << t.once << " s, two in " << t.twice << " s";
    }
}

}  // namespace
