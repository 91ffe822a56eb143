/*
 * Tests the question editor while it browses: each test seeds questions through the EditorFixture
 * helpers, opens the editor, drives it with clicks, typed text and keys, and reads back the shown
 * id, the position box and the count label. Several tests also check the shared KvoMain state the
 * editor reads and writes: the EditQuestionId hand-over, the current paper and the current user's
 * paper. The fixture's screen size decides where the window opens.
 */
#include "EditorFixture.h"

#include "widgets/WindowRegistry.h"

namespace {

using EditorBrowseTest = EditorFixture;

TEST_F(EditorBrowseTest, OpensOnTheCurrentPaperInOrder) {
    addEveryType();
    open();
    EXPECT_EQ(window()->windowTitle(), "  《测试卷》");
    // addEveryType adds types 0 to 15, one question each, so the count is 16.
    EXPECT_EQ(count(), "16");
    EXPECT_EQ(position(), "1");
    // Question 1 has 排序 10, the lowest, so it comes first in the order.
    EXPECT_EQ(shownId(), id(1));
    EXPECT_TRUE(prompts().texts().isEmpty()) << prompts().texts().join('|').toStdString();
    // Browse mode: add, edit, delete, Go and close; no save or cancel.
    for (const char* name : {"cmdAdd", "cmdEdit", "cmdDelete", "cmdRefresh", "cmdClose"})
        EXPECT_TRUE(button(name)->isVisible()) << name;
    // The save and cancel pair only appears in edit mode.
    EXPECT_FALSE(button("cmdUpdate")->isVisible());
    EXPECT_FALSE(button("cmdCancel")->isVisible());
    // Texts take no typing while browsing.
    EXPECT_TRUE(rich(1)->isReadOnly());
    // A level below 8 never sees the price list.
    EXPECT_FALSE(combo("Combo虚拟金")->isVisible());
    // The paper editor is not there yet.
    EXPECT_FALSE(button("ComManSetup")->isEnabled());
    EXPECT_EQ(button("ComManSetup")->toolTip(), WindowRegistry::NotAvailableTip);
}

TEST_F(EditorBrowseTest, NavigationStopsAtBothEndsAndGoClampsToTheRows) {
    // Five questions with 排序 10 to 50, so row n always holds id(n).
    for (int n = 1; n <= 5; ++n) addQuestion(n, 2);
    open();
    struct Step {
        const char* action;  // a button, or "go:<typed>"
        const char* shown;   // position expected after it
    };
    const Step steps[] = {
        {"cmdPrevious", "1"}, {"cmdNext", "2"}, {"cmdLast", "5"}, {"cmdNext", "5"}, {"cmdFirst", "1"}, {"go:3", "3"},
        {"go:0", "1"},        {"go:-4", "1"},   {"go:99", "5"},   {"go:2.5", "2"},  {"go:4abc", "4"},
    };
    for (const Step& s : steps) {
        const QString action = QString::fromUtf8(s.action);
        SCOPED_TRACE(action.toStdString());
        if (action.startsWith("go:")) {
            type("TextJiLu", action.mid(3));
            click("cmdRefresh");
        } else {
            click(action);
        }
        EXPECT_EQ(position(), s.shown);
        // Checks that the shown record, not only the box text, followed the move.
        EXPECT_EQ(shownId(), id(QString::fromUtf8(s.shown).toInt()));
    }
    // A blank box only gets "1"; the question stays.
    type("TextJiLu", "  ");
    click("cmdRefresh");
    EXPECT_EQ(position(), "1");
    // The last step left question 4 shown; the blank box is reset to "1" without moving to row 1.
    EXPECT_EQ(shownId(), id(4));
}

TEST_F(EditorBrowseTest, KeysMoveOnlyWhileBrowsing) {
    for (int n = 1; n <= 5; ++n) addQuestion(n, 2);
    open();
    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int shown;
    };
    // From row 1: PageDown goes to 2, Ctrl+PageDown to 5, PageUp to 4 and Ctrl+PageUp to 1.
    // Ctrl+Shift+PageDown then gives 2, so the extra Shift makes it a single step rather than a
    // jump to the last row. End and Home finish on 5 and 1.
    const Step steps[] = {{Qt::Key_PageDown, Qt::NoModifier, 2},
                          {Qt::Key_PageDown, Qt::ControlModifier, 5},
                          {Qt::Key_PageUp, Qt::NoModifier, 4},
                          {Qt::Key_PageUp, Qt::ControlModifier, 1},
                          {Qt::Key_PageDown, Qt::ControlModifier | Qt::ShiftModifier, 2},
                          {Qt::Key_End, Qt::NoModifier, 5},
                          {Qt::Key_Home, Qt::NoModifier, 1}};
    for (const Step& s : steps) {
        key(s.key, s.mods);
        EXPECT_EQ(shownId(), id(s.shown)) << s.key;
    }
    click("cmdEdit");
    key(Qt::Key_PageDown);
    key(Qt::Key_End);
    // Home left row 1; in edit mode PageDown and End are ignored.
    EXPECT_EQ(shownId(), id(1));
    EXPECT_TRUE(window()->isVisible());  // Esc never closes the window
    key(Qt::Key_Escape);
    EXPECT_TRUE(window()->isVisible());
}

TEST_F(EditorBrowseTest, OneQuestionScopeShowsItAloneAndLoadsItsPaper) {
    addEveryType();
    run("INSERT INTO 试卷库 (编号, 名称, 用户号) VALUES ('OTHER00001', '别卷', ?)", {kAuthor});
    // Question 7 now belongs to another paper of the same author.
    run("UPDATE 总题库 SET 试卷号 = 'OTHER00001' WHERE 发表号 = ?", {id(7)});
    // Handing over an id limits the editor to that one question.
    KvoMain::EditQuestionId = id(7);
    open();
    EXPECT_EQ(window()->windowTitle(), "  管理【单条试题记录】");
    EXPECT_EQ(shownId(), id(7));
    EXPECT_EQ(count(), "1");
    for (const char* name : {"cmdAdd", "cmdFirst", "cmdPrevious", "cmdNext", "cmdLast"})
        EXPECT_FALSE(button(name)->isVisible()) << name;
    // The editor consumes the hand-over on opening, and both the current paper and the user's
    // paper switch to the question's paper.
    EXPECT_TRUE(KvoMain::EditQuestionId.isEmpty());
    EXPECT_EQ(KvoMain::CurrentPaper.编号, "OTHER00001");
    EXPECT_EQ(KvoMain::CurrentUser.试卷号, "OTHER00001");
}

TEST_F(EditorBrowseTest, ClosingRecountsThePaperAndClearsTheHandOver) {
    addEveryType();
    open();
    // Set after opening, so only closing can clear it.
    KvoMain::EditQuestionId = QStringLiteral("留下的");
    click("cmdClose");
    EXPECT_FALSE(window()->isVisible());
    EXPECT_TRUE(KvoMain::EditQuestionId.isEmpty());
    EXPECT_EQ(cell("试卷库", "编号 = ?", {kPaper}, "总题数"), "16");
    // Both totals are recounted from the sixteen stored questions when the window closes.
    EXPECT_EQ(cell("试卷库", "编号 = ?", {kPaper}, "多选题数"), "6");
}

TEST_F(EditorBrowseTest, WindowSitsAtTheTopOnSmallScreensOnly) {
    addQuestion(1, 2);
    WindowServices::SetScreenSize(QSize(1366, 768));
    open();
    EXPECT_EQ(window()->y(), 0);
    // Destroys the first window so open() builds a new one under the new screen size.
    m_window.reset();
    WindowServices::SetScreenSize(QSize(1920, 1080));
    open();
    EXPECT_GT(window()->y(), 0);
}

TEST_F(EditorBrowseTest, TheExplanationPanelOpensAndCloses) {
    QuestionRecord q = addQuestion(1, 2);
    q.解答 = rtf("因为如此");
    // Stores the returned record again, now with an explanation.
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), q));
    addQuestion(2, 2);
    open();
    auto* panel = child<QGroupBox>("FrameDaAn");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_TRUE(button("dcBut显示解答")->isVisible());
    EXPECT_EQ(button("CommXianShi")->text(), "编辑解答");
    click("dcBut显示解答");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(rich(7)->Text(), "因为如此");
    click("CommYinCang");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(button("CommXianShi")->text(), "重 现 解 答");
    click("CommXianShi");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(button("CommXianShi")->text(), "隐 藏 解 答");
    // A move hides it; a question without explanation offers to add one.
    click("cmdNext");
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(button("dcBut显示解答")->isVisible());
    EXPECT_EQ(button("CommXianShi")->text(), "添加解答");
}

}  // namespace
