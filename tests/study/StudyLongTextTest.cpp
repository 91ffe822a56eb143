// Long texts in the study view: a word wider than its box wraps anywhere, and a question
// text of a million characters in one unbroken word is shown in well under a second.
#include "StudyFixture.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QScrollBar>

#include <limits>

namespace {

class StudyLongTextTest : public StudyFixture {};

TEST_F(StudyLongTextTest, AWordWiderThanTheBoxWrapsAnywhere) {
    for (const int letters : {120, 400, 5000}) {
        SCOPED_TRACE(letters);
        db_.exec(QStringLiteral("DELETE FROM 总题库"));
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
        view_.reset();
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

TEST_F(StudyLongTextTest, AMegabyteOfQuestionTextIsShownInUnderASecond) {
    const struct {
        const char* what;
        QString text;
        bool rtf;
    } cases[] = {
        {"one word of a million letters, RTF", QString(1000000, QLatin1Char('x')), true},
        {"one word of a million letters, plain", QString(1000000, QLatin1Char('x')), false},
        {"a megabyte of Chinese, RTF", QString(1000000 / 3, QChar(u'字')), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        db_.exec(QStringLiteral("DELETE FROM 总题库"));
        addMany(1);
        StudyQuestion q;
        q.发表号 = QStringLiteral("Q2");
        q.排序 = 100;
        add(q);
        const QString stored = c.rtf ? QStringLiteral("{\\rtf1\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 宋体;}}"
                                                     "\\f0\\fs28 ") + c.text + QStringLiteral("\\par}")
                                     : c.text;
        ASSERT_EQ(db_.exec(QStringLiteral("UPDATE 总题库 SET 问题 = ? WHERE 发表号 = 'Q2'"), {stored}), 1);
        // The best of three: the machine running the tests may be busy with other work.
        qint64 show = std::numeric_limits<qint64>::max(), back = show;
        for (int attempt = 0; attempt < 3 && (show >= 1000 || back >= 1000); ++attempt) {
            open();
            QElapsedTimer clock;
            clock.start();
            view_->MoveNext();
            QApplication::processEvents();  // the layout and the first paint
            view_->repaint();
            show = std::min(show, clock.elapsed());
            EXPECT_EQ(view_->QuestionId(), QStringLiteral("Q2"));
            EXPECT_EQ(rich(1)->Text(), c.text);
            // Moving on is as quick.
            clock.restart();
            view_->MovePrevious();
            QApplication::processEvents();
            back = std::min(back, clock.elapsed());
            view_.reset();
        }
        EXPECT_LT(show, 1000);
        EXPECT_LT(back, 1000);
        qInfo("%s: shown in %lld ms, left in %lld ms", c.what, show, back);
        view_.reset();
    }
}

}  // namespace
