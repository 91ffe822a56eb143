// Answering in the study view: ticks and the automatic submission by type, the verdict with
// its marks, the counters written to 总题库 while the view keeps showing the counts it read,
// the solution frame, the competition countdown and the draggable answer frame.
#include "StudyFixture.h"

namespace {

// Every helper here works on the single question Q1, so counter() always reads that row.
class StudyAnswerTest : public StudyFixture {
protected:
    // The stored counts keep StudyQuestion's defaults, which the expectations below show to be 4
    // answers and 3 right.
    void addOne(int type, db::Value key, const QString& explanation = {}) {
        StudyQuestion q;
        q.发表号 = u"Q1"_qs;
        q.性质 = type;
        q.答案 = std::move(key);
        q.解答 = explanation;
        add(q);
    }
    // Gives each visible tick's letter followed by its mark in A to E order, for example "A√B√";
    // hidden ticks add nothing, so an unanswered question gives an empty string.
    QString ticks() {
        QString out;
        for (QChar c : QStringLiteral("ABCDE"))
            if (!tick(c)->isHidden()) out += c + tick(c)->text();
        return out;
    }
    // Reads the column as it now stands in 总题库, which can differ from the count the view shows.
    int counter(const char* column) { return stored(u"Q1"_qs, column).toInt(-1); }
};

// Types 0, 1, 2 and 7 submit on the first click. Types 8, 10 and 12 need five picks and types 9,
// 11 and 13 need four, with the answer frame showing until then. The last case ticks and unticks
// A, so it never submits.
TEST_F(StudyAnswerTest, TicksSubmitByType) {
    const struct {
        int type;
        const char* clicks;
        int submittedAfter;  // clicks until the answer goes in; 0: never
        bool frameBefore;    // the answer frame shows before that
    } cases[] = {
        {0, "E", 1, false},    {1, "B", 1, false},     {2, "C", 1, false},     {7, "D", 1, false},
        {8, "ABCDE", 5, true}, {10, "EDCBA", 5, true}, {12, "ABCDE", 5, true}, {9, "ABCD", 4, true},
        {11, "DCBA", 4, true}, {13, "ABCD", 4, true},  {8, "AA", 0, true},  // ticked and unticked: the frame stays
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // Each case starts from an empty table, so Q1 is the only question.
        m_db.exec(u"DELETE FROM 总题库"_qs);
        addOne(c.type, "A");
        open();
        const QString clicks = QString::fromLatin1(c.clicks);
        for (int i = 0; i < clicks.size(); ++i) {
            EXPECT_FALSE(m_view->Answered()) << "before click " << i + 1;
            click(letter(clicks.at(i)));
            // A case counts as submitted from its submittedAfter-th click on. With type 9 and
            // "ABCD", clicks one to three leave it open and the fourth submits.
            const bool submitted = c.submittedAfter > 0 && i + 1 >= c.submittedAfter;
            EXPECT_EQ(m_view->Answered(), submitted) << "after click " << i + 1;
            if (!submitted) {
                EXPECT_EQ(frame("FrameHuiDa")->isHidden(), !c.frameBefore) << "after click " << i + 1;
            }
        }
        // Once the answer is in, the answer frame hides.
        if (c.submittedAfter) {
            EXPECT_TRUE(frame("FrameHuiDa")->isHidden());
        }
        // The view is dropped so that the next case's open() builds a fresh one.
        m_view.reset();
    }
}

TEST_F(StudyAnswerTest, RightAnswerIsCountedAndShownCountsStay) {
    addOne(8, "ba ");  // a key stored out of order and with a blank
    open();
    // The picks "BA" match the key "ba " only because order, letter case and the blank are all
    // ignored.
    tickChoices(u"BA"_qs);
    ASSERT_FALSE(frame("FrameHuiDa")->isHidden());
    click(button("dcButHuiDa"));
    EXPECT_TRUE(m_view->Answered());
    EXPECT_EQ(ticks(), u"A√B√"_qs);
    QPushButton* next = button("dcButNext");
    EXPECT_EQ(next->text(), u"你真棒！ =>  下一题"_qs);
    EXPECT_EQ(next->palette().color(QPalette::Button), QColor(64, 255, 64));
    EXPECT_FALSE(child(u"GifOkErr"_qs)->isHidden());
    EXPECT_EQ(child<AniGifView>(u"GifOkErr"_qs)->animationPath(), m_view->OkAnimationPath());
    EXPECT_EQ(m_view->OkAnimationPath(), KvoMain::QuestionPictureFolder + u"PvnOk.gif"_qs);
    // The stored counts rise from 4 and 3 to 5 and 4, while labels 12 and 13 still show the 3 and
    // 4 that were read.
    EXPECT_EQ(counter("答题数"), 5);
    EXPECT_EQ(counter("答对数"), 4);
    EXPECT_EQ(lbl(12)->text(), u"3"_qs);
    EXPECT_EQ(lbl(13)->text(), u"4"_qs);
    // A choice clicked after the answer changes no tick.
    click(letter(u'C'));
    EXPECT_EQ(ticks(), u"A√B√"_qs);
    EXPECT_EQ(counter("答题数"), 5);
}

// With key BD and picks AB, the wrong pick A gets Χ, the right pick B gets √, and D, the key
// letter that was not picked, is shown with √ as well.
TEST_F(StudyAnswerTest, WrongAnswerMarksKeyAndPicks) {
    addOne(8, "BD");
    open();
    tickChoices(u"AB"_qs);
    click(button("dcButHuiDa"));
    EXPECT_EQ(ticks(), u"AΧB√D√"_qs);
    // The mark is Greek capital chi (U+03A7), not the Latin letter X.
    EXPECT_EQ(tick(u'A')->text(), QString(QChar(0x03A7)));
    QPushButton* next = button("dcButNext");
    EXPECT_EQ(next->text(), u"回答错误！ ==>  下一题"_qs);
    EXPECT_EQ(next->palette().color(QPalette::Button), QColor(255, 128, 128));
    EXPECT_EQ(child<AniGifView>(u"GifOkErr"_qs)->animationPath(), m_view->ErrorAnimationPath());
    // Only the answer count rises.
    EXPECT_EQ(counter("答题数"), 5);
    EXPECT_EQ(counter("答对数"), 3);
    // The next question starts clean.
    click(next);
    // After Next no tick is visible, and every mark is back to √.
    EXPECT_EQ(ticks(), QString());
    EXPECT_FALSE(m_view->Answered());
    for (QChar c : QStringLiteral("ABCDE")) EXPECT_EQ(tick(c)->text(), u"√"_qs);
}

// With an empty key, an answer with nothing ticked still counts as wrong.
TEST_F(StudyAnswerTest, EmptyKeyIsNeverAnsweredRight) {
    addOne(8, "");
    open();
    tickChoices(u"A"_qs);
    click(letter(u'A'));  // nothing ticked
    click(button("dcButHuiDa"));
    EXPECT_TRUE(m_view->Answered());
    EXPECT_EQ(button("dcButNext")->text(), u"回答错误！ ==>  下一题"_qs);
    EXPECT_EQ(counter("答题数"), 5);
    EXPECT_EQ(counter("答对数"), 3);
}

// Null counters count from 0, so one right answer stores 1 and 1. The default type submits on a
// single click.
TEST_F(StudyAnswerTest, CountersStartFromNothingWhenNull) {
    StudyQuestion q;
    q.发表号 = u"Q1"_qs;
    q.答案 = "A";
    q.答题数 = {};
    q.答对数 = {};
    add(q);
    open();
    click(letter(u'A'));
    EXPECT_EQ(counter("答题数"), 1);
    EXPECT_EQ(counter("答对数"), 1);
}

TEST_F(StudyAnswerTest, ShownCountsStayAfterTheRowIsReadAgain) {
    // Enough questions that visiting a few far apart pushes the first out of the cursor's cache.
    const int pages = KvoStudyRange::Cursor::kCacheRows / KvoStudyRange::Cursor::kPageRows + 2;
    const int n = (pages + 1) * KvoStudyRange::Cursor::kPageRows;
    {
        db::Transaction tx(m_db);
        for (int i = 1; i <= n; ++i)
            ASSERT_EQ(m_db.exec(u"INSERT INTO 总题库 (发表号, 试卷号, 性质, 排序, 问题, 答案, 答题数, 答对数)"
                                u" VALUES (?, ?, '2', ?, '题', 'A', 4, 3)"_qs,
                                {QStringLiteral("Q%1").arg(i, 4, 10, QLatin1Char('0')), kPaper, i}),
                      1);
        ASSERT_TRUE(tx.commit());
    }
    open();
    click(letter(u'A'));
    // Answering the first question stores 5, while the view showed 4.
    ASSERT_EQ(stored(u"Q0001"_qs, "答题数").toInt(), 5);
    QLineEdit* box = child<QLineEdit>(u"TextJiLu"_qs);
    // Each pass types a record number one page further on before MoveNext, so the visits land far
    // apart and push Q0001 out of the cursor's cache.
    for (int p = 1; p <= pages; ++p) {
        box->setText(QString::number(p * KvoStudyRange::Cursor::kPageRows + 1));
        m_view->MoveNext();
    }
    // Back on the first question, the row is read again but still shows the 4 and 3 it showed when
    // answered, not the stored 5.
    m_view->MoveFirst();
    EXPECT_EQ(lbl(9)->text(), u"Q0001"_qs);
    EXPECT_EQ(lbl(13)->text(), u"4"_qs);
    EXPECT_EQ(lbl(12)->text(), u"3"_qs);
    // A question not answered here shows what is stored.
    m_view->MoveNext();
    EXPECT_EQ(lbl(13)->text(), u"4"_qs);
}

TEST_F(StudyAnswerTest, EachAnsweredQuestionKeepsTheCountsItShowed) {
    // Two questions with other counts, both answered in one view: each keeps showing the counts
    // it read, never those of the question answered before it.
    const struct {
        const char* id;
        int answers, right;
    } questions[] = {{"Q1", 4, 3}, {"Q2", 9, 7}};
    for (const auto& x : questions) {
        StudyQuestion q;
        q.发表号 = QString::fromLatin1(x.id);
        // 排序 is set to the answer count, so Q1 (4) comes before Q2 (9).
        q.排序 = x.answers;
        q.答题数 = x.answers;
        q.答对数 = x.right;
        add(q);
    }
    open();
    click(letter(u'A'));
    m_view->MoveNext();
    ASSERT_EQ(lbl(9)->text(), u"Q2"_qs);
    click(letter(u'B'));
    ASSERT_TRUE(m_view->Answered());
    for (const auto& x : questions) {
        SCOPED_TRACE(x.id);
        // The first question is reached with MoveFirst, the second with MoveLast, since it is the
        // last of the two.
        if (&x == &questions[0])
            m_view->MoveFirst();
        else
            m_view->MoveLast();
        EXPECT_EQ(lbl(13)->text(), QString::number(x.answers));
        EXPECT_EQ(lbl(12)->text(), QString::number(x.right));
        EXPECT_EQ(stored(QString::fromLatin1(x.id), "答题数").toInt(), x.answers + 1);
    }
    // With the default key, A counted as right on Q1 and B as wrong on Q2, so only Q1's right
    // count rose.
    EXPECT_EQ(stored(u"Q1"_qs, "答对数").toInt(), 4);
    EXPECT_EQ(stored(u"Q2"_qs, "答对数").toInt(), 7);
}

// Full-width digits match ASCII ones, and blanks and a comma are ignored on both sides. A
// different digit, or an empty answer against an empty key, counts as wrong.
TEST_F(StudyAnswerTest, TypedAnswersAreNormalisedOnBothSides) {
    const struct {
        int type;
        const char* typed;
        const char* key;
        bool right;
    } cases[] = {
        {14, "１２，3", "123", true}, {14, "123", "1 2 3", true}, {15, "x=5", "x = 5", true},
        {14, "124", "123", false},    {15, "", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        m_db.exec(u"DELETE FROM 总题库"_qs);
        addOne(c.type, QString::fromUtf8(c.key));
        open();
        child<RichTextBox>(u"TextHuiDa"_qs)->setText(QString::fromUtf8(c.typed));
        click(button("dcButHuiDa"));
        EXPECT_TRUE(m_view->Answered());
        EXPECT_EQ(counter("答对数"), c.right ? 4 : 3);
        // A typed answer always opens the solution frame.
        EXPECT_TRUE(m_view->SolutionShown());
        EXPECT_FALSE(frame("FrameDaAn")->isHidden());
        m_view.reset();
    }
}

// At 1024x768, a question with neither explanation nor picture shows no solution frame. An
// explanation alone moves the frame 3270 twips down and makes it that much shorter. An answer
// picture keeps the full frame and moves the text down to 4110.
TEST_F(StudyAnswerTest, SolutionFramePlacesWithAndWithoutTheAnswerPicture) {
    setLevel(KvoSetWeiZhi::LayoutLevel::Screen1024x768);
    StudyQuestion plain;
    plain.发表号 = u"Q1"_qs;
    plain.排序 = 1;
    add(plain);
    StudyQuestion explained = plain;
    explained.发表号 = u"Q2"_qs;
    explained.排序 = 2;
    explained.解答 = u"因为甲是对的。"_qs;
    add(explained);
    StudyQuestion pictured = explained;
    pictured.发表号 = u"Q3"_qs;
    pictured.排序 = 3;
    pictured.图片2 = "jpg";
    pictured.位图2 = picture(Qt::cyan);
    add(pictured);

    open();
    QGroupBox* solution = frame("FrameDaAn");
    const auto& f = KvoSetWeiZhi::LastLayout().SolutionFrame;
    click(letter(u'A'));
    EXPECT_TRUE(m_view->Answered());
    EXPECT_FALSE(m_view->SolutionShown()) << "neither explanation nor picture";
    EXPECT_TRUE(solution->isHidden());

    click(button("cmdNext"));
    click(letter(u'B'));
    EXPECT_TRUE(m_view->SolutionShown());
    EXPECT_FALSE(m_view->AnswerPictureShown());
    ASSERT_FALSE(solution->isHidden());
    EXPECT_EQ(topTwips(solution), f.Top + 3270);
    // Pixels are multiplied by 15 to give twips, the scale also used by the drag test below.
    EXPECT_EQ(solution->height() * 15, f.Height - 3270);
    EXPECT_EQ(topTwips(rich(7)), 840);
    EXPECT_EQ(rich(7)->Text(), u"因为甲是对的。"_qs);
    EXPECT_TRUE(pic(2)->isHidden());

    click(button("cmdNext"));
    click(letter(u'A'));
    EXPECT_TRUE(m_view->AnswerPictureShown());
    EXPECT_EQ(topTwips(solution), f.Top);
    EXPECT_EQ(solution->height() * 15, f.Height);
    EXPECT_EQ(topTwips(rich(7)), 4110);
    EXPECT_EQ(topTwips(button("dcButNext")), 9480);
    EXPECT_FALSE(pic(2)->isHidden());
    EXPECT_FALSE(label(u"LabelGaoZhi(0)"_qs)->isHidden());
}

// At the two smaller levels the frame moves between 0 and the window's right edge less its own
// 10245-twip width. At 1920x1080 it is centred on a quarter and on three quarters of 28800 twips:
// 7200 - 5122.5 = 2077.5 on the left.
TEST_F(StudyAnswerTest, SolutionFrameMovesLeftAndRight) {
    const struct {
        KvoSetWeiZhi::LayoutLevel level;
        double left, right;  // twips
    } cases[] = {
        {KvoSetWeiZhi::LayoutLevel::Screen1024x768, 0, 15360 - 10245},
        {KvoSetWeiZhi::LayoutLevel::Screen1366x768, 0, 20490 - 10245},
        {KvoSetWeiZhi::LayoutLevel::Screen1920x1080, 28800 / 4.0 - 10245 / 2.0, 28800 * 0.75 - 10245 / 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.level));
        m_db.exec(u"DELETE FROM 总题库"_qs);
        addOne(14, "1");
        setLevel(c.level);
        open();
        // An empty typed answer of type 14 still submits and opens the solution frame.
        click(button("dcButHuiDa"));
        QGroupBox* solution = frame("FrameDaAn");
        click(button("dcButRight"));
        EXPECT_EQ(solution->x(), WindowServices::TwipsToPixels(c.right));
        click(button("dcButLeft"));
        EXPECT_EQ(solution->x(), WindowServices::TwipsToPixels(c.left));
        // A click on the question brings it back to its own place.
        click(rich(1));
        EXPECT_EQ(solution->x(), KvoSetWeiZhi::TwipsToPixels(KvoSetWeiZhi::LastLayout().SolutionFrame.Left));
        m_view.reset();
    }
}

// ---- countdown -------------------------------------------------------------------------------

TEST_F(StudyAnswerTest, CountdownTicksAndSubmitsAtZero) {
    // The countdown only runs at the smallest layout level.
    setLevel(KvoSetWeiZhi::LayoutLevel::Screen1024x768);
    addMany(2);
    open();
    QLabel* seconds = label(u"LabJiShi"_qs);
    QTimer* timer = m_view->findChild<QTimer*>(u"TimerMiao"_qs);
    ASSERT_NE(timer, nullptr);
    EXPECT_FALSE(seconds->isHidden());
    // It starts at 10 seconds and ticks every 500 ms, each tick taking half a second off, so the
    // 20th tick reaches zero.
    EXPECT_EQ(seconds->text(), u"10.0 秒"_qs);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 500);
    m_view->TimerMiao_Timer();
    EXPECT_EQ(seconds->text(), u"9.5 秒"_qs);
    // The loop adds 18 ticks to the first, 19 in all.
    for (int i = 2; i < 20; ++i) m_view->TimerMiao_Timer();
    EXPECT_FALSE(m_view->Answered()) << "19 ticks leave half a second";
    EXPECT_EQ(seconds->text(), u"0.5 秒"_qs);
    m_view->TimerMiao_Timer();
    EXPECT_TRUE(m_view->Answered());
    EXPECT_EQ(seconds->text(), u"0.0 秒"_qs);
    EXPECT_EQ(stored(u"Q01"_qs, "答题数").toInt(), 5) << "nothing ticked: counted as wrong";
    EXPECT_EQ(stored(u"Q01"_qs, "答对数").toInt(), 3);
    m_view->TimerMiao_Timer();
    EXPECT_EQ(m_view->RemainingSeconds(), 0) << "ticks after the answer do nothing";

    // Next resets the count to 10 and restarts the timer.
    click(button("cmdNext"));
    EXPECT_EQ(m_view->RemainingSeconds(), 10);
    EXPECT_EQ(seconds->text(), u"10.0 秒"_qs);
    EXPECT_TRUE(timer->isActive());
}

TEST_F(StudyAnswerTest, CountdownPausesAndResumes) {
    setLevel(KvoSetWeiZhi::LayoutLevel::Screen1024x768);
    addMany(1);
    open();
    QLabel* seconds = label(u"LabJiShi"_qs);
    QTimer* timer = m_view->findChild<QTimer*>(u"TimerMiao"_qs);
    // Two ticks leave 9.0 seconds.
    m_view->TimerMiao_Timer();
    m_view->TimerMiao_Timer();
    click(seconds);
    // While paused, the caption has no number and no space before 秒.
    EXPECT_EQ(seconds->text(), u"---秒"_qs);
    EXPECT_FALSE(timer->isActive());
    EXPECT_EQ(m_view->RemainingSeconds(), 9.0);
    click(seconds);
    EXPECT_EQ(seconds->text(), u"9.0 秒"_qs);
    EXPECT_TRUE(timer->isActive());
    // Once answered, the label no longer pauses anything.
    click(letter(u'B'));
    click(seconds);
    EXPECT_EQ(seconds->text(), u"9.0 秒"_qs);
}

// At larger levels the label hides, the timer stays stopped, and the remaining time sits at
// 999999, which ticks neither lower nor use to submit.
TEST_F(StudyAnswerTest, NoCountdownAboveTheSmallestScreen) {
    setLevel(KvoSetWeiZhi::LayoutLevel::Screen1280x768);
    addMany(1);
    open();
    EXPECT_TRUE(label(u"LabJiShi"_qs)->isHidden());
    EXPECT_FALSE(m_view->findChild<QTimer*>(u"TimerMiao"_qs)->isActive());
    EXPECT_EQ(m_view->RemainingSeconds(), 999999);
    m_view->TimerMiao_Timer();
    EXPECT_EQ(m_view->RemainingSeconds(), 999999);
    EXPECT_FALSE(m_view->Answered());
}

// ---- the answer frame's drag ----------------------------------------------------------------

TEST_F(StudyAnswerTest, AnswerFrameDropsWhereReleasedAndStaysInside) {
    setLevel(KvoSetWeiZhi::LayoutLevel::Screen1024x768);
    addOne(14, "1");
    StudyQuestion second;
    second.发表号 = u"Q2"_qs;
    second.性质 = 15;
    second.排序 = 2;
    add(second);
    open();
    QGroupBox* answer = frame("FrameHuiDa");
    const auto home = KvoSetWeiZhi::LastLayout().AnswerFrame;
    ASSERT_EQ(leftTwips(answer), home.Left);
    ASSERT_EQ(topTwips(answer), home.Top);

    // Taken at (10, 10) pixels inside the frame: 150 twips.
    QTest::mousePress(answer, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // The press point is kept in twips: 10 pixels times 15 gives 150.
    EXPECT_EQ(m_view->DragOffset(), QPoint(150, 150));
    // Released 100 pixels to the left and 50 up, over the window's background.
    const QPoint release(10 - 100, 10 - 50);
    QTest::mouseRelease(answer, Qt::LeftButton, Qt::NoModifier, release);
    // The move is the release point less the press point: -100 and -50 pixels give -1500 and -750
    // twips.
    EXPECT_EQ(leftTwips(answer), home.Left - 1500);
    EXPECT_EQ(topTwips(answer), home.Top - 750);

    // The frame's size in twips, used for the clamped drops below.
    const int width = answer->width() * 15, height = answer->height() * 15;
    const struct {
        const char* what;
        QPoint at;  // pixels in the window
        int left, top;
    } drops[] = {
        {"past the right edge", QPoint(1000, 100), 15360 - width - 60, 1500 - 150},
        {"above and left of the window", QPoint(2, 3), 0, 0},
        {"past the bottom", QPoint(100, 760), 1500 - 150, 11520 - height - 600},
        {"inside", QPoint(300, 200), 4500 - 150, 3000 - 150},
    };
    for (const auto& d : drops) {
        m_view->DropAnswerFrame(m_view.get(), d.at);
        EXPECT_EQ(leftTwips(answer), d.left) << d.what;
        EXPECT_EQ(topTwips(answer), d.top) << d.what;
    }
    // On a control that takes drops the point counts from that control; on others nothing moves.
    RichTextBox* question = rich(1);
    m_view->DropAnswerFrame(question, QPoint(20, 30));
    // The point (20, 30) is 300 and 450 twips from the question's corner, less the press offset.
    EXPECT_EQ(leftTwips(answer), leftTwips(question) + 300 - 150);
    EXPECT_EQ(topTwips(answer), topTwips(question) + 450 - 150);
    const QPoint before = answer->pos();
    // The buttons, the record box and the countdown label take no drops, and neither does the
    // solution frame below.
    for (const char* name : {"cmdNext", "TextJiLu", "dcButNum", "LabJiShi"}) {
        m_view->DropAnswerFrame(child(QString::fromLatin1(name)), QPoint(5, 5));
        EXPECT_EQ(answer->pos(), before) << name;
    }
    m_view->DropAnswerFrame(frame("FrameDaAn"), QPoint(5, 5));
    EXPECT_EQ(answer->pos(), before);

    // Moving to another question puts the answer frame back in its home place.
    m_view->MoveNext();
    EXPECT_EQ(leftTwips(answer), home.Left);
    EXPECT_EQ(topTwips(answer), home.Top);
}

}  // namespace
