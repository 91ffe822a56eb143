// What the study view shows for a question: the controls of each type, empty choices, the
// pictures (never one of an earlier question), the names of the codes, the administrator
// values and the edit button with its checks.
#include "StudyFixture.h"

#include "study/StudyWindows.h"

namespace {

// Each test here adds its questions with add() and then calls open(); visibleLetters() checks that
// every choice letter and its text box are shown or hidden together.
class StudyDisplayTest : public StudyFixture {
protected:
    // The letters of the choices shown; a choice is shown when its letter and its text are.
    QString visibleLetters() {
        QString out;
        // Letter A goes with text box rich(2), B with rich(3), up to E with rich(6). A failed
        // check here names the letter, so a mismatch stops the test rather than skewing the
        // returned string.
        for (int i = 0; i < 5; ++i) {
            const QChar c(u'A' + i);
            EXPECT_EQ(letter(c)->isHidden(), rich(i + 2)->isHidden()) << "choice " << c.toLatin1();
            if (!letter(c)->isHidden()) out += c;
        }
        return out;
    }
};

// Each case lists a type, the letters expected to be visible, and whether the answer frame shows.
// A null type name skips the label check. An empty name expects an empty label, as for types 16
// and -1.
TEST_F(StudyDisplayTest, EachTypeShowsItsChoicesAndAnswerFrame) {
    const struct {
        int type;
        const char* choices;
        bool answerFrame;
        const char* typeName;
    } cases[] = {
        {0, "E", false, "知识点"},     {1, "AB", false, "判断题"},    {2, "ABCDE", false, nullptr},
        {3, "ABCD", false, nullptr},   {4, "ABCDE", false, nullptr},  {5, "ABCD", false, nullptr},
        {6, "ABCDE", false, nullptr},  {7, "ABCD", false, nullptr},   {8, "ABCDE", false, nullptr},
        {9, "ABCD", false, nullptr},   {10, "ABCDE", false, nullptr}, {11, "ABCD", false, nullptr},
        {12, "ABCDE", false, nullptr}, {13, "ABCD", false, nullptr},  {14, "", true, "填空题"},
        {15, "", true, "解答题"},      {16, "E", true, ""},           {-1, "E", false, ""},
    };
    // n numbers both the id and 排序. The view shows the questions in case order, and the second
    // loop depends on that.
    int n = 0;
    for (const auto& c : cases) {
        StudyQuestion q;
        // The id is padded to two digits, so the cases become T01 to T18.
        q.发表号 = QStringLiteral("T%1").arg(++n, 2, 10, QLatin1Char('0'));
        q.性质 = c.type;
        q.排序 = n;
        add(q);
    }
    open();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(visibleLetters(), QString::fromLatin1(c.choices));
        EXPECT_FALSE(rich(1)->isHidden());
        EXPECT_EQ(frame("FrameHuiDa")->isHidden(), !c.answerFrame);
        // The typed-answer box is hidden for every type below 14, including -1. It shows only for
        // 14, 15 and 16.
        EXPECT_EQ(child<RichTextBox>(u"TextHuiDa"_qs)->isHidden(), c.type < 14);
        if (c.typeName) {
            EXPECT_EQ(lbl(6)->text(), QString::fromUtf8(c.typeName));
        }
        // Nothing of an answer is shown yet.
        EXPECT_TRUE(frame("FrameDaAn")->isHidden());
        EXPECT_TRUE(child(u"GifOkErr"_qs)->isHidden());
        for (QChar l : QStringLiteral("ABCDE")) EXPECT_TRUE(tick(l)->isHidden());
        EXPECT_FALSE(m_view->Answered());
        // No question has a picture here: also the picture families leave their area empty.
        EXPECT_TRUE(pic(1)->isHidden());
        // After the eighteenth case, this MoveNext goes past the last question.
        m_view->MoveNext();
    }
    // Eighteen moves over eighteen questions bring the view back to position 1, so the positions
    // count from one.
    EXPECT_EQ(m_view->Position(), 1) << "wrapped to the first question";
}

// Q1 is a five-choice type with C to E empty and shows AB. Q2 is four-choice with a blank D and
// shows ABC. Q3 is a knowledge item whose E stays visible. Q4 is four-choice with A and B empty
// but still shows ABCD.
TEST_F(StudyDisplayTest, EmptyChoicesCToEAreHiddenOnlyForChoiceTypes) {
    const QString emptyRtf;  // stored as the RTF of an empty box
    StudyQuestion single;
    single.发表号 = u"Q1"_qs;
    single.性质 = 2;
    single.选C = single.选D = single.选E = emptyRtf;
    single.排序 = 1;
    add(single);
    StudyQuestion four;
    four.发表号 = u"Q2"_qs;
    four.性质 = 9;
    // Whitespace alone counts as empty, so D is hidden.
    four.选D = u"  "_qs;
    four.排序 = 2;
    add(four);
    StudyQuestion knowledge;
    knowledge.发表号 = u"Q3"_qs;
    knowledge.性质 = 0;
    knowledge.选E = emptyRtf;
    knowledge.排序 = 3;
    add(knowledge);
    StudyQuestion noA;
    noA.发表号 = u"Q4"_qs;
    noA.性质 = 3;
    noA.选A = noA.选B = emptyRtf;
    noA.排序 = 4;
    add(noA);

    open();
    EXPECT_EQ(visibleLetters(), u"AB"_qs);
    m_view->MoveNext();
    EXPECT_EQ(visibleLetters(), u"ABC"_qs);
    m_view->MoveNext();
    EXPECT_EQ(visibleLetters(), u"E"_qs) << "a knowledge item keeps its choice E";
    m_view->MoveNext();
    EXPECT_EQ(visibleLetters(), u"ABCD"_qs) << "A and B are never hidden for being empty";
}

// The labels show the row's values and the names looked up from its codes. The record label gives
// the total after a slash: two questions make "/2".
TEST_F(StudyDisplayTest, RowValuesNamesAndAdministratorLabels) {
    StudyQuestion q;
    q.发表号 = u"Q1"_qs;
    q.问题 = u"第一题：一加一等于几？"_qs;
    q.答案 = "B";
    q.排序 = 1;
    add(q);
    StudyQuestion unknown = q;
    unknown.发表号 = u"Q2"_qs;
    // 9999 is used only as a code with no name in its list, so this question's place label is
    // expected to show nothing.
    unknown.位置 = u"9999"_qs;
    unknown.排序 = 2;
    add(unknown);

    open();
    EXPECT_EQ(m_view->windowTitle(), KvoMain::StudyTitle);
    EXPECT_EQ(rich(1)->Text(), u"第一题：一加一等于几？"_qs);
    EXPECT_EQ(rich(3)->Text(), u"乙"_qs);
    EXPECT_EQ(lbl(3)->text(), u"北京市"_qs);
    EXPECT_EQ(lbl(4)->text(), u"小学"_qs);
    EXPECT_EQ(lbl(5)->text(), u"数学"_qs);
    EXPECT_EQ(lbl(6)->text(), u"单选题(五选项)"_qs);
    EXPECT_EQ(lbl(7)->text(), u"容易"_qs);
    EXPECT_EQ(lbl(12)->text(), u"3"_qs);
    EXPECT_EQ(lbl(13)->text(), u"4"_qs);
    EXPECT_EQ(lbl(14)->text(), u"2.5"_qs);
    EXPECT_EQ(lbl(18)->text(), u"B"_qs);
    EXPECT_EQ(label(u"LabJiLu"_qs)->text(), u"/2"_qs);
    EXPECT_EQ(button("dcButNum")->text(), u"1"_qs);
    EXPECT_EQ(lbl(11)->text(), u"1"_qs);
    // An ordinary user does not see owner, question number and paper.
    for (int i : {0, 9, 10}) EXPECT_TRUE(lbl(i)->isHidden()) << i;
    m_view->MoveNext();
    EXPECT_EQ(lbl(3)->text(), QString()) << "a code missing from its list shows no name";

    // A fresh view is opened with 信誉度 raised to 8 so that labels 0, 9 and 10 appear. Label 9 shows
    // the id and label 10 the paper.
    m_view.reset();
    KvoMain::CurrentUser.信誉度 = 8;
    open();
    for (int i : {0, 9, 10}) EXPECT_FALSE(lbl(i)->isHidden()) << i;
    EXPECT_EQ(lbl(9)->text(), u"Q1"_qs);
    EXPECT_EQ(lbl(10)->text(), kPaper);
}

// Every picture is written to one temporary file named by its format. A later question must
// neither reuse nor show the file left behind by an earlier one.
TEST_F(StudyDisplayTest, NoQuestionShowsThePictureOfAnEarlierOne) {
    // Two pictures of the same format, size in bytes and (very likely) second of writing.
    const QByteArray blue = picture(Qt::blue, "BMP"), green = picture(Qt::green, "BMP");
    // With the same format and byte count, only the pixels tell the two pictures apart.
    ASSERT_EQ(blue.size(), green.size());
    const struct {
        const char* id;
        int type;
        db::Value format, bytes;
    } rows[] = {
        {"Q1", 2, "bmp", blue},
        {"Q2", 2, {}, {}},     // no picture
        {"Q3", 4, "bmp", {}},  // a format but nothing stored
        {"Q4", 3, "bmp", green},
    };
    int order = 0;
    for (const auto& r : rows) {
        StudyQuestion q;
        q.发表号 = QString::fromLatin1(r.id);
        q.性质 = r.type;
        q.图片 = r.format;
        q.位图 = r.bytes;
        q.排序 = ++order;
        add(q);
    }
    // This samples the centre pixel of the shown pixmap. It returns an invalid QColor when nothing
    // is shown, so any comparison with a real colour fails.
    auto shownColour = [this] {
        const QPixmap pm = pic(1)->imageView()->pixmap();
        return pm.isNull() ? QColor() : pm.toImage().pixelColor(pm.width() / 2, pm.height() / 2);
    };
    const QString file = KvoMain::TempPictureFile1 + u".bmp"_qs;

    open();
    ASSERT_FALSE(pic(1)->isHidden());
    EXPECT_EQ(pic(1)->PvnPicFile(), file);
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), blue);
    written.close();
    EXPECT_FALSE(pic(1)->imageView()->isHidden());
    EXPECT_EQ(shownColour(), QColor(Qt::blue));

    m_view->MoveNext();  // Q2: none
    EXPECT_TRUE(pic(1)->isHidden());
    EXPECT_EQ(pic(1)->PvnPicFile(), QString());

    // For a format with no stored bytes, the file must be gone, the image hidden and the
    // no-picture label shown, while the picture box itself stays visible.
    m_view->MoveNext();  // Q3: the stored picture is missing, the old file must not stand in
    EXPECT_FALSE(pic(1)->isHidden());
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_TRUE(pic(1)->imageView()->isHidden());
    EXPECT_FALSE(pic(1)->noPictureLabel()->isHidden()) << "无图片";

    m_view->MoveFirst();  // blue again, then green of the same size in the same file
    EXPECT_EQ(shownColour(), QColor(Qt::blue));
    // MoveLast lands on Q4, whose green picture replaces the blue one in the same file.
    m_view->MoveLast();
    EXPECT_EQ(shownColour(), QColor(Qt::green));
}

// The 1024x768 layout level fixes the twip positions read back from LastLayout().
TEST_F(StudyDisplayTest, PicturePlacesFollowTheZoomKeys) {
    setLevel(KvoSetWeiZhi::LayoutLevel::Screen1024x768);
    StudyQuestion q;
    q.发表号 = u"Q1"_qs;
    q.性质 = 14;
    q.答案 = "42";
    q.图片 = "jpg";
    q.位图 = picture(Qt::red);
    q.图片2 = "jpg";
    q.位图2 = picture(Qt::yellow);
    add(q);
    open();
    KvoPicGif* p1 = pic(1);
    const auto& layout = KvoSetWeiZhi::LastLayout();
    EXPECT_EQ(topTwips(p1), layout.QuestionPicture.Top);
    EXPECT_EQ(leftTwips(p1), layout.QuestionPicture.Left);
    // Widths are kept in twips and compared at fifteen twips per pixel. For example, a large width
    // of 4500 twips is 300 pixels.
    EXPECT_EQ(p1->PvnWidth9(), layout.QuestionPicture.LargeWidth / 15);

    key(Qt::Key_F12);
    EXPECT_EQ(p1->Gfd(), KvoPicGif::ZoomLarge);
    EXPECT_EQ(topTwips(p1), layout.QuestionPicture.LargeTop);
    EXPECT_EQ(leftTwips(p1), layout.QuestionPicture.LargeLeft);
    EXPECT_EQ(p1->width(), layout.QuestionPicture.LargeWidth / 15);
    // Escape returns the picture to its normal zoom and place.
    key(Qt::Key_Escape);
    EXPECT_EQ(p1->Gfd(), KvoPicGif::ZoomNormal);
    EXPECT_EQ(topTwips(p1), layout.QuestionPicture.Top);
    EXPECT_EQ(leftTwips(p1), layout.QuestionPicture.Left);

    // F11 acts on the answer picture only once it is shown.
    key(Qt::Key_F11);
    EXPECT_TRUE(pic(2)->isHidden());
    // Typing the answer and pressing the answer button shows the answer picture, which is written
    // to the second temporary file.
    child<RichTextBox>(u"TextHuiDa"_qs)->setText(u"42"_qs);
    click(button("dcButHuiDa"));
    ASSERT_FALSE(pic(2)->isHidden());
    EXPECT_EQ(pic(2)->PvnPicFile(), KvoMain::TempPictureFile2 + u".jpg"_qs);
    key(Qt::Key_F11);
    EXPECT_EQ(pic(2)->Gfd(), KvoPicGif::ZoomLarge);
    EXPECT_EQ(topTwips(pic(2)), layout.AnswerPicture.LargeTop);
}

// ---- the edit button -----------------------------------------------------------------------

class StudyEditTest : public StudyFixture {
protected:
    // Q1 keeps the fixture's owner. Q2 is a copy owned by 别人, the question the button must hide
    // for an ordinary user.
    void SetUp() override {
        StudyFixture::SetUp();
        StudyQuestion mine;
        mine.发表号 = u"Q1"_qs;
        mine.排序 = 1;
        mine.解答 = u"因为如此。"_qs;
        add(mine);
        StudyQuestion theirs = mine;
        theirs.发表号 = u"Q2"_qs;
        theirs.用户号 = u"别人"_qs;
        theirs.排序 = 2;
        add(theirs);
    }
    // The registered editor records how often it ran, the question id it was given, and how many
    // study views were still top-level windows at that moment.
    void registerEditor() {
        WindowRegistry::Register(u"FrmTianJia"_qs, [this](QWidget*) {
            ++m_editorOpened;
            m_editorSaw = KvoMain::EditQuestionId;
            m_viewsAlive = 0;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (qobject_cast<FrmKuanPing*>(w)) ++m_viewsAlive;
        });
    }
    int m_editorOpened = 0;
    QString m_editorSaw;
    // -1 shows that the editor never ran.
    int m_viewsAlive = -1;
};

// With nothing registered for the editor, the button stays visible but disabled and shows the
// registry's tip. F10 raises no prompt and leaves the view open.
TEST_F(StudyEditTest, WithoutTheEditorTheButtonIsDisabledWithItsTip) {
    Prompts::ScopedScript script;
    open();
    QPushButton* edit = button("dcButEdit");
    EXPECT_FALSE(edit->isHidden());
    EXPECT_FALSE(edit->isEnabled());
    EXPECT_EQ(edit->toolTip(), WindowRegistry::NotAvailableTip);
    key(Qt::Key_F10);
    EXPECT_EQ(script->count(), 0);
    EXPECT_TRUE(m_view->isVisible());
}

TEST_F(StudyEditTest, ButtonFollowsTheRightsOfTheQuestionShown) {
    registerEditor();
    Prompts::ScopedScript script;
    open();
    QPushButton* edit = button("dcButEdit");
    EXPECT_FALSE(edit->isHidden());
    EXPECT_TRUE(edit->isEnabled());
    EXPECT_EQ(edit->toolTip(), u"跳转 -- 修改此试题，等效于 F10 键。"_qs);
    m_view->MoveNext();  // owned by someone else
    EXPECT_TRUE(edit->isHidden());
    key(Qt::Key_F10);
    EXPECT_EQ(script->count(), 0) << "F10 does nothing on a question the user may not change";
    EXPECT_EQ(m_editorOpened, 0);

    KvoMain::CurrentUser.信誉度 = 8;
    m_view->MoveFirst();
    m_view->MoveNext();
    // MoveFirst then MoveNext shows Q2 again, so the button is worked out anew for the new rights.
    EXPECT_FALSE(edit->isHidden()) << "a user above level 7 may change any question";
}

// 1024x768 is below the 1240*720 the editor needs. One refusal disables the button for as long as
// this view is open.
TEST_F(StudyEditTest, SmallScreenRefusesAndKeepsTheButtonDisabled) {
    registerEditor();
    WindowServices::SetScreenSize(QSize(1024, 768));
    Prompts::ScopedScript script;
    open();
    click(button("dcButEdit"));
    ASSERT_EQ(script->count(), 1);
    EXPECT_EQ(script->last().text, u"编辑试题时，屏幕分辨率需大于1240*720。请调整屏幕分辨率！"_qs);
    EXPECT_EQ(script->last().title, u"注意屏幕分辨率："_qs);
    EXPECT_FALSE(button("dcButEdit")->isEnabled());
    m_view->MoveNext();
    m_view->MoveFirst();
    EXPECT_FALSE(button("dcButEdit")->isEnabled()) << "stays disabled while the view is open";
    EXPECT_TRUE(m_view->isVisible());
    EXPECT_EQ(m_editorOpened, 0);
}

// 1240x720 passes the size check, so the edit button leads to the Yes/No prompt.
TEST_F(StudyEditTest, NoKeepsTheViewYesHandsTheQuestionToTheEditor) {
    registerEditor();
    WindowServices::SetScreenSize(QSize(1240, 720));
    {
        Prompts::ScopedScript script;
        script->answer(Prompts::Answer::No);
        open();
        m_view->MoveNext();
        m_view->MoveFirst();
        key(Qt::Key_F10);
        ASSERT_EQ(script->count(), 1);
        EXPECT_EQ(script->last().text, u"是否退出学习界面，跳转编辑此试题？"_qs);
        EXPECT_EQ(script->last().buttons, Prompts::Buttons::YesNo);
        EXPECT_TRUE(m_view->isVisible());
        EXPECT_EQ(m_view->QuestionId(), u"Q1"_qs);
        // After No, the view must not have asked to hand the question over.
        EXPECT_FALSE(m_view->HandOverRequested());
        m_view.reset();
    }

    // Through the registry, as the home window opens it: Yes closes the view, then the editor
    // opens on the question.
    RegisterStudyWindows();
    Prompts::ScopedScript script;
    script->answer(Prompts::Answer::Yes);
    // The queued call runs only once the modal view's own loop is running. It then finds the view
    // and presses its edit button from inside.
    QTimer::singleShot(0, [] {
        auto* view = qobject_cast<FrmKuanPing*>(QApplication::activeModalWidget());
        ASSERT_NE(view, nullptr);
        view->findChild<QPushButton*>(u"dcButEdit"_qs)->click();
    });
    // Open returns only after the view has closed, so the counts below hold whatever the editor
    // recorded.
    EXPECT_TRUE(WindowRegistry::Open(u"FrmKuanPing"_qs, nullptr));
    EXPECT_EQ(m_editorOpened, 1);
    EXPECT_EQ(m_editorSaw, u"Q1"_qs);
    EXPECT_EQ(m_viewsAlive, 0) << "the view is gone before the editor opens";
    EXPECT_EQ(KvoMain::EditQuestionId, u"Q1"_qs);
}

TEST_F(StudyEditTest, AnEmptySelectionOpensNoView) {
    // A paper parameter that matches no row empties the selection. Building the view then raises
    // the no-records prompt and leaves it unopened.
    KvoMain::StudyQuery.where.params = {u"没有这张卷"_qs};
    Prompts::ScopedScript script;
    FrmKuanPing view;
    EXPECT_FALSE(view.IsOpen());
    ASSERT_EQ(script->count(), 1);
    EXPECT_EQ(script->last().text, u"按你当前设定的选择条件，本地数据库中无对应记录，请重新设置你的选择条件！"_qs);
}

}  // namespace
