// The formatting panel inside the question editor: it acts on the box edited last only while
// a question is edited, what it inserts is saved with the question, and the editor's door to
// the paper editor.
#include "EditorFixture.h"

#include "authoring/AuthoringWindows.h"
#include "authoring/RichFormatPanel.h"
#include "widgets/WindowRegistry.h"

namespace {

using EditorFormatPanelTest = EditorFixture;

void focusOn(QWidget* w) {
    w->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
}

}  // namespace

TEST_F(EditorFormatPanelTest, PanelSitsBesideTheTextsAndChangesNothingWhileBrowsing) {
    addQuestion(1, 2);
    open();
    auto* panel = child<RichFormatPanel>("Frame8");
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry().topLeft(),
              QPoint(WindowServices::TwipsToPixels(15368), WindowServices::TwipsToPixels(720)));
    const QString before = rich(3)->TextRTF();
    focusOn(rich(3));
    rich(3)->setSelStart(0);
    rich(3)->setSelLength(2);
    focusOn(button("Comman41"));
    click("Comman41");
    click("Comman08");
    EXPECT_EQ(rich(3)->TextRTF(), before);
    EXPECT_TRUE(texts().isEmpty());
}

TEST_F(EditorFormatPanelTest, WhileEditingSymbolsGoToTheBoxLeftLastAndAreSaved) {
    addQuestion(1, 2);
    open();
    click("cmdEdit");
    // The choice B box, then the panel: the symbol goes into choice B.
    focusOn(rich(3));
    rich(3)->setSelStart(rich(3)->TextLength());
    focusOn(button("Comman61"));
    click("Comman61");
    EXPECT_EQ(rich(3)->Text(), "乙1π");
    EXPECT_EQ(QApplication::focusWidget(), rich(3));
    // A plain field box in between: the question box takes it.
    focusOn(txt(6));
    focusOn(button("Comman25"));
    click("Comman25");
    EXPECT_TRUE(rich(1)->Text().contains("√")) << rich(1)->Text().toStdString();
    // Bold on the whole question text, then save: both reach the stored question.
    focusOn(rich(1));
    rich(1)->selectAll();
    focusOn(button("Comman08"));
    click("Comman08");
    click("cmdUpdate");
    QuestionRecord q;
    ASSERT_TRUE(KvoQuestionStore::Load(KvoBiaoZhun::LocalCall(), id(1), q));
    RichTextBox back;
    back.setTextRTF(q.选B);
    EXPECT_EQ(back.Text(), "乙1π");
    back.setTextRTF(q.问题);
    EXPECT_TRUE(back.Text().contains("√"));
    back.selectAll();
    EXPECT_EQ(back.SelBold(), true);
}

TEST_F(EditorFormatPanelTest, TheDoorToThePaperEditorHandsOverThePaper) {
    RegisterAuthoringWindows();
    addQuestion(1, 2);
    open();
    EXPECT_TRUE(button("ComManSetup")->isEnabled());
    EXPECT_NE(button("ComManSetup")->toolTip(), WindowRegistry::NotAvailableTip);
    KvoMain::OpenMode = "x";
    click("ComManSetup");
    EXPECT_TRUE(editor().HandOverRequested());
    EXPECT_EQ(KvoMain::EditPaperId, kPaper);
    EXPECT_TRUE(KvoMain::OpenMode.isEmpty());
    WindowRegistry::Unregister("FrmTianJia");
    WindowRegistry::Unregister("FrmShiJuanEdit");
}

// A picture of the editor with its panel, written only when ZORVIK_AUTHORING_SHOTS names a
// folder (see PaperEditorScreenshotTest).
TEST_F(EditorFormatPanelTest, Screenshot) {
    const QString dir = qEnvironmentVariable("ZORVIK_AUTHORING_SHOTS");
    if (dir.isEmpty()) GTEST_SKIP() << "set ZORVIK_AUTHORING_SHOTS to a folder to write the screenshot";
    addQuestion(1, 2);
    open();
    click("cmdEdit");
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    QApplication::processEvents();
    ASSERT_TRUE(window()->grab().save(dir + QStringLiteral("/question-editor-panel.png")));
    child<QCheckBox>("CheckPic")->setChecked(true);  // the picture frame shows
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
    QApplication::processEvents();
    ASSERT_TRUE(window()->grab().save(dir + QStringLiteral("/question-editor-picture-frame.png")));
}
