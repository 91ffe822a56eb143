// The formatting panel on real rich-text boxes: each action on a selection and at the caret,
// read back through the box's RTF (written, then read into a fresh box), the symbol buttons
// and lists with the length limit, the target that follows the focus, and browse mode.
#include "authoring/RichFormatPanel.h"
#include "core/Prompts.h"
#include "widgets/RichTextBox.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A window with three boxes like the editor's (question, choice A, explanation), a plain
// field box and the panel.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_window = std::make_unique<QWidget>();
        m_window->resize(900, 500);
        for (int i = 0; i < 3; ++i) {
            auto* b = new RichTextBox(m_window.get());
            b->setObjectName(QStringLiteral("RichTextBox%1").arg(i + 1));
            b->setGeometry(10, 10 + i * 110, 400, 100);
            b->setMaxLength(i == 1 ? 100 : 500);
            b->setFontName(RichFormatPanel::FaceName);
            b->setFontSize(20);
            m_boxes << b;
        }
        m_field = new QLineEdit(m_window.get());
        m_field->setObjectName(QStringLiteral("txtFields"));
        m_field->setGeometry(10, 350, 200, 24);
        m_panel = new RichFormatPanel(m_window.get());
        m_panel->move(450, 10);
        for (RichTextBox* b : m_boxes) m_panel->addTarget(b);
        m_panel->addFieldBox(m_field);
        m_panel->setEditing(true);
        m_window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        QApplication::setActiveWindow(m_window.get());
    }

    // Gives a box the focus as a click would.
    void focus(QWidget* w) {
        w->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
    }
    void click(const char* name) {
        auto* b = m_panel->findChild<QPushButton*>(QString::fromUtf8(name));
        ASSERT_NE(b, nullptr) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        QApplication::processEvents();
    }
    void pick(const char* list, const QString& item) {
        auto* c = m_panel->findChild<QComboBox*>(QString::fromUtf8(list));
        ASSERT_NE(c, nullptr) << list;
        const int i = c->findText(item);
        ASSERT_GE(i, 0) << item.toStdString();
        focus(c);  // opening the list takes the focus from the box
        c->setCurrentIndex(i);
        emit c->activated(i);
        QApplication::processEvents();
    }
    // Edits box i: sets its text and selects a range, then leaves it for the panel.
    RichTextBox* edit(int i, const QString& text, int start, int length) {
        RichTextBox* b = m_boxes[i];
        b->setText(text);
        focus(b);
        b->setSelStart(start);
        b->setSelLength(length);
        return b;
    }
    // The box as its RTF reads back into a fresh box, with a range selected there.
    std::unique_ptr<RichTextBox> readBack(RichTextBox* b, int start, int length) {
        auto copy = std::make_unique<RichTextBox>();
        copy->setTextRTF(b->TextRTF());
        copy->setSelStart(start);
        copy->setSelLength(length);
        return copy;
    }

    Prompts::ScopedScript m_prompts;
    std::unique_ptr<QWidget> m_window;
    QVector<RichTextBox*> m_boxes;
    QLineEdit* m_field = nullptr;
    RichFormatPanel* m_panel = nullptr;
};

}  // namespace

TEST_F(PanelTest, HasEveryButtonAndListOfTheGrid) {
    EXPECT_EQ(m_panel->objectName(), QStringLiteral("Frame8"));
    EXPECT_EQ(m_panel->title(), QStringLiteral("编辑Rich文本"));
    EXPECT_EQ(m_panel->findChildren<QPushButton*>().size(), 16 + 53);
    const auto lists = m_panel->findChildren<QComboBox*>();
    ASSERT_EQ(lists.size(), 3);
    QMap<QString, int> counts;
    for (QComboBox* c : lists) {
        counts[c->objectName()] = c->count();
        EXPECT_EQ(c->currentIndex(), -1) << "a list shows no item until one is picked";
        EXPECT_FALSE(c->isEditable());
    }
    EXPECT_EQ(counts, (QMap<QString, int>{{u"Combo符号"_qs, 54}, {u"Combo序号"_qs, 32}, {u"Combo拼音"_qs, 32}}));
    auto* pinyin = m_panel->findChild<QComboBox*>(u"Combo拼音"_qs);
    EXPECT_EQ(pinyin->itemText(26), QString(QChar(0x0251)));
    EXPECT_EQ(pinyin->itemText(27), QString(QChar(0x1E3F)));
    EXPECT_EQ(pinyin->itemText(31), QString(QChar(0x0261)));
    auto* beta = m_panel->findChild<QPushButton*>(u"Comman42"_qs);
    EXPECT_EQ(beta->text(), u"β"_qs);
    EXPECT_EQ(beta->toolTip(), u"贝塔：角度；系数\r\n；磁通系数"_qs);
    EXPECT_EQ(m_boxes[0]->toolTip(), u"RTF输入，可输入上标、下标、粗体、斜体等格式文本。"_qs);
}

TEST_F(PanelTest, SizeButtonsSetFaceAndSizeAndKeepTheOffset) {
    const struct {
        const char* button;
        double points;
    } cases[] = {{"Comman04", 28}, {"Comman05", 24}, {"Comman06", 20}, {"Comman06b", 17}, {"Comman06a", 14}};
    for (const auto& c : cases) {
        RichTextBox* b = edit(0, u"abcdef"_qs, 1, 3);
        b->setSelFontName(u"Arial"_qs);
        b->setSelCharOffset(96);
        click(c.button);
        EXPECT_EQ(QApplication::focusWidget()->objectName(), QString::fromUtf8(c.button))
            << "focus stays on the button";
        const auto back = readBack(b, 1, 3);
        EXPECT_EQ(back->SelFontSize(), c.points) << c.button;
        EXPECT_EQ(back->SelFontName(), RichFormatPanel::FaceName) << c.button;
        EXPECT_EQ(back->SelCharOffset(), 96) << c.button << ": the text stays raised";
        const auto rest = readBack(b, 4, 2);
        EXPECT_EQ(rest->SelFontSize(), 20) << "outside the selection nothing changes";
    }
}

TEST_F(PanelTest, RaiseAndLowerFollowTheirSequences) {
    // Pressed again and again on the same 20-point selection.
    const std::vector<std::pair<int, int>> raised = {{12, 96}, {10, 146}, {10, 196}, {10, 246}, {10, 260}, {10, 260}};
    RichTextBox* b = edit(0, u"x2y"_qs, 1, 1);
    for (const auto& [size, offset] : raised) {
        click("Comman01");
        const auto back = readBack(b, 1, 1);
        EXPECT_EQ(back->SelFontSize(), size);
        EXPECT_EQ(back->SelCharOffset(), offset);
    }
    const std::vector<std::pair<int, int>> lowered = {{12, -36}, {10, -66}, {10, -90}, {10, -90}};
    b = edit(0, u"H2O"_qs, 1, 1);
    for (const auto& [size, offset] : lowered) {
        click("Comman03");
        const auto back = readBack(b, 1, 1);
        EXPECT_EQ(back->SelFontSize(), size);
        EXPECT_EQ(back->SelCharOffset(), offset);
    }
    // ⊕ brings it back: size 20, baseline, the face.
    click("Comman02");
    const auto back = readBack(b, 1, 1);
    EXPECT_EQ(back->SelFontSize(), 20);
    EXPECT_EQ(back->SelCharOffset(), 0);
    EXPECT_EQ(back->SelFontName(), RichFormatPanel::FaceName);
}

TEST_F(PanelTest, RaiseAndLowerFromOtherSizesAndOffsets) {
    using P = std::pair<int, int>;
    const struct {
        std::optional<double> size;
        std::optional<int> offset;
        P raised, lowered;
    } cases[] = {
        {28, 0, {18, 144}, {18, -54}},            // 17.5 goes to the even 18
        {14, 0, {10, 80}, {10, -30}},             // 8.75 gives 9, raised to 10
        {20, -36, {12, 96}, {12, -66}},           // lowered text raised: 8 x s
        {20, 96, {12, 156}, {12, -36}},           // raised text lowered: -3 x s
        {std::nullopt, 0, {10, 80}, {10, -30}},   // mixed sizes give 10
        {20, std::nullopt, {12, 96}, {12, -36}},  // mixed offsets count as 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RichFormatPanel::RaisedFormat(c.size, c.offset), c.raised);
        EXPECT_EQ(RichFormatPanel::LoweredFormat(c.size, c.offset), c.lowered);
    }
    // A selection that mixes sizes and offsets, through the box.
    RichTextBox* b = edit(0, u"abcd"_qs, 0, 1);
    b->setSelFontSize(28);
    b->setSelCharOffset(-40);
    b->setSelStart(0);
    b->setSelLength(4);
    click("Comman01");
    const auto back = readBack(b, 0, 4);
    EXPECT_EQ(back->SelFontSize(), 10);
    EXPECT_EQ(back->SelCharOffset(), 80);
}

TEST_F(PanelTest, StylesToggleOverTheWholeSelection) {
    const struct {
        const char* button;
        std::function<void(RichTextBox*, bool)> set;
        std::function<std::optional<bool>(RichTextBox*)> get;
    } cases[] = {
        {"Comman08", [](RichTextBox* b, bool on) { b->setSelBold(on); }, [](RichTextBox* b) { return b->SelBold(); }},
        {"Comman09", [](RichTextBox* b, bool on) { b->setSelItalic(on); },
         [](RichTextBox* b) { return b->SelItalic(); }},
        {"Comman07", [](RichTextBox* b, bool on) { b->setSelUnderline(on); },
         [](RichTextBox* b) { return b->SelUnderline(); }},
    };
    for (const auto& c : cases) {
        // Part of the selection has it: all of it gets it.
        RichTextBox* b = edit(2, u"abcdef"_qs, 2, 1);
        c.set(b, true);
        b->setSelStart(1);
        b->setSelLength(4);
        click(c.button);
        EXPECT_EQ(c.get(readBack(b, 1, 4).get()), true) << c.button;
        EXPECT_EQ(c.get(readBack(b, 0, 1).get()), false) << c.button;
        // All of it has it: it goes.
        b->setSelStart(1);
        b->setSelLength(4);
        focus(b);
        click(c.button);
        EXPECT_EQ(c.get(readBack(b, 0, 6).get()), false) << c.button;
    }
}

TEST_F(PanelTest, ColourButtonsGiveTheirColours) {
    const struct {
        const char* button;
        QColor color;
    } cases[] = {{"Comman10", QColor(255, 0, 0)},
                 {"Command10a", QColor(0, 255, 0)},
                 {"Command10b", QColor(0, 0, 255)},
                 {"Command10c", QColor(255, 0, 255)},
                 {"Command10d", QColor(0, 0, 0)}};
    for (const auto& c : cases) {
        RichTextBox* b = edit(1, u"选项文字"_qs, 0, 2);
        click(c.button);
        EXPECT_EQ(readBack(b, 0, 2)->SelColor(), c.color) << c.button;
    }
}

TEST_F(PanelTest, AtTheCaretTheFormatAppliesToWhatIsTypedNext) {
    RichTextBox* b = edit(0, u"ab"_qs, 2, 0);
    click("Comman04");
    click("Comman01");
    click("Comman10");
    click("Comman08");
    focus(b);
    QTest::keyClicks(b, u"c"_qs);
    const auto typed = readBack(b, 2, 1);
    EXPECT_EQ(typed->SelFontSize(), 18);
    EXPECT_EQ(typed->SelCharOffset(), 144);
    EXPECT_EQ(typed->SelColor(), QColor(255, 0, 0));
    EXPECT_EQ(typed->SelBold(), true);
    const auto before = readBack(b, 0, 2);
    EXPECT_EQ(before->SelFontSize(), 20);
    EXPECT_EQ(before->SelBold(), false);
}

TEST_F(PanelTest, SymbolReplacesTheSelectionAndGivesTheWholeTextTheFace) {
    RichTextBox* b = edit(0, u"abcdef"_qs, 1, 2);
    b->setSelColor(QColor(255, 0, 0));
    b->setSelStart(4);
    b->setSelLength(2);
    b->setSelFontName(u"Arial"_qs);
    b->setSelFontSize(14);
    b->setSelStart(1);
    b->setSelLength(2);
    click("Comman41");
    EXPECT_EQ(b->Text(), u"aαdef"_qs);
    EXPECT_EQ(b->SelLength(), 0);
    EXPECT_EQ(b->SelStart(), 5) << "the caret stands after the last character";
    EXPECT_EQ(QApplication::focusWidget(), b);
    const auto back = readBack(b, 0, 5);
    EXPECT_EQ(back->SelFontName(), RichFormatPanel::FaceName);
    EXPECT_EQ(readBack(b, 3, 2)->SelFontSize(), 14) << "sizes stay";
    EXPECT_EQ(readBack(b, 1, 1)->SelColor(), QColor(255, 0, 0)) << "the symbol takes the selection's colour";
    EXPECT_EQ(m_prompts->count(), 0);
}

TEST_F(PanelTest, ListsInsertThePickedItemAndKeepShowingIt) {
    RichTextBox* b = edit(2, u"角"_qs, 1, 0);
    pick("Combo符号", u"∠"_qs);
    EXPECT_EQ(b->Text(), u"角∠"_qs);
    pick("Combo序号", u"③"_qs);
    focus(b);
    pick("Combo拼音", u"ǎ"_qs);
    EXPECT_EQ(b->Text(), u"角∠③ǎ"_qs);
    EXPECT_EQ(m_panel->findChild<QComboBox*>(u"Combo序号"_qs)->currentText(), u"③"_qs);
}

TEST_F(PanelTest, AFullBoxRefusesEverySymbol) {
    // 100 characters in a choice box; a selection does not make room.
    RichTextBox* b = edit(1, QString(100, u'x'), 10, 5);
    click("Comman11");
    pick("Combo符号", u"°"_qs);
    EXPECT_EQ(b->Text(), QString(100, u'x'));
    ASSERT_EQ(m_prompts->count(), 2);
    EXPECT_EQ(m_prompts->last().text, u"插入的字符，将超出输入控件的最大长度限制！"_qs);
    EXPECT_EQ(m_prompts->last().buttons, Prompts::Buttons::Ok);
    EXPECT_EQ(m_prompts->last().icon, Prompts::Icon::None);
    EXPECT_TRUE(m_prompts->last().title.isEmpty());
    // One below the maximum: accepted, and then full.
    b = edit(0, QString(499, u'y'), 499, 0);
    click("Comman25");
    EXPECT_EQ(b->TextLength(), 500);
    EXPECT_TRUE(b->Text().endsWith(u"√"_qs));
    EXPECT_EQ(m_prompts->count(), 2);
}

TEST_F(PanelTest, TargetFollowsTheBoxLeftLastAndFallsBackAfterAField) {
    // Before any box had the focus: the question box.
    EXPECT_EQ(m_panel->FormatTarget(), m_boxes[0]);
    m_boxes[0]->setText(u"q"_qs);
    m_boxes[1]->setText(u"c"_qs);
    for (RichTextBox* b : m_boxes) b->setSelStart(1);
    // Choice box, then a plain field box, then a symbol: into the question box.
    focus(m_boxes[1]);
    focus(m_field);
    click("Comman61");
    EXPECT_EQ(m_boxes[0]->Text(), u"qπ"_qs);
    EXPECT_EQ(m_boxes[1]->Text(), u"c"_qs);
    // Choice box, then another control (a list of the panel): the choice box.
    focus(m_boxes[1]);
    focus(m_panel->findChild<QComboBox*>(u"Combo序号"_qs));
    click("Comman64");
    EXPECT_EQ(m_boxes[1]->Text(), u"cΣ"_qs);
}

TEST_F(PanelTest, NothingChangesInBrowseModeOrInALockedBox) {
    RichTextBox* b = edit(0, u"abc"_qs, 0, 3);
    const QString before = b->TextRTF();
    m_panel->setEditing(false);
    for (const char* button : {"Comman04", "Comman01", "Comman03", "Comman02", "Comman08", "Comman09", "Comman07",
                               "Comman10", "Comman41", "Comman11"}) {
        focus(b);
        b->setSelStart(0);
        b->setSelLength(3);
        click(button);
    }
    pick("Combo符号", u"°"_qs);
    EXPECT_EQ(b->TextRTF(), before);
    EXPECT_EQ(m_prompts->count(), 0);
    // Editing, but the box is locked (a choice the type does not use) or disabled.
    m_panel->setEditing(true);
    for (bool locked : {true, false}) {
        b->setLocked(locked);
        b->setEnabled(locked);
        m_panel->setFormatTarget(b);
        click("Comman08");
        click("Comman41");
        EXPECT_EQ(b->TextRTF(), before);
        b->setEnabled(true);
        b->setLocked(false);
    }
}
