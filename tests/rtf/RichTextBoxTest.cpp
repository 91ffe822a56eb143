// The rich-text box: plain and RTF content, selection formatting, the length limit,
// read-only mode and its notifications.
#include "LeavingClipboardOwner.h"
#include "RtfTestUtil.h"
#include "rtf/RtfFormat.h"
#include "widgets/PlainTextBox.h"
#include "widgets/RichTextBox.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QHash>
#include <QMimeData>
#include <QTemporaryDir>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <limits>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <functional>

using namespace RtfTest;

namespace {

// Sets the start before the length, because the length is counted from the start that is current
// when it is set.
void select(RichTextBox& box, int start, int length) {
    box.setSelStart(start);
    box.setSelLength(length);
}

}  // namespace

TEST(RichTextBox, TextTakesEveryLineBreakAsAParagraph) {
    struct Case {
        QString set;
        QString text;
        int paragraphs;
    };
    // Any break, whether \r\n, \n or \r, comes back from Text() as \r\n and begins a new block.
    // "a\r\n\r\n" gives three blocks: "a" and two empty ones. TextLength counts each break as two
    // characters, so "a\r\nb" has a length of 4.
    const std::vector<Case> cases = {
        {u""_qs, u""_qs, 1},
        {u"abc"_qs, u"abc"_qs, 1},
        {u"a\r\nb"_qs, u"a\r\nb"_qs, 2},
        {u"a\nb"_qs, u"a\r\nb"_qs, 2},
        {u"a\rb"_qs, u"a\r\nb"_qs, 2},
        {u"a\r\n\r\n"_qs, u"a\r\n\r\n"_qs, 3},
        {u"\r\n中文\t x"_qs, u"\r\n中文\t x"_qs, 2},
    };
    // One box serves every case, so each setText must fully replace the content of the case before
    // it.
    RichTextBox box;
    for (const Case& c : cases) {
        box.setText(c.set);
        EXPECT_EQ(box.Text(), c.text);
        EXPECT_EQ(box.document()->blockCount(), c.paragraphs);
        EXPECT_EQ(box.TextLength(), c.text.size());
    }
}

// The bold, coloured run from the RTF must not survive setText. The whole plain text then reports
// not bold and the palette's text colour.
TEST(RichTextBox, SettingTextDropsTheFormattingBefore) {
    RichTextBox box;
    box.setTextRTF(u"{\\rtf1 {\\b\\cf1 bold}}"_qs);
    box.setText(u"plain"_qs);
    box.selectAll();
    EXPECT_EQ(box.SelBold(), false);
    EXPECT_EQ(box.SelColor(), box.palette().color(QPalette::Text));
}

// The target box starts with a different base font. Matching name and size after the load shows
// that the RTF carries the source's font, and the bold red run on positions 1 and 2 as well.
TEST(RichTextBox, RtfOfOneBoxGivesAnotherTheSameContent) {
    RichTextBox source;
    source.setFont(QFont(u"Times New Roman"_qs, 20));
    source.setText(u"第一行 {x}\r\n\r\n第三行"_qs);
    select(source, 1, 2);
    source.setSelBold(true);
    source.setSelColor(QColor(255, 0, 0));
    const QString rtf = source.TextRTF();
    EXPECT_TRUE(rtf.startsWith(u"{\\rtf1"_qs));
    // Even the last paragraph is written with a closing \par followed by CRLF, just before the
    // final brace.
    EXPECT_TRUE(rtf.endsWith(u"\\par\r\n}"_qs));

    RichTextBox target;
    target.setFont(QFont(u"Liberation Sans"_qs, 9));
    target.setTextRTF(rtf);
    EXPECT_EQ(target.Text(), source.Text());
    target.selectAll();
    EXPECT_EQ(target.SelFontName(), u"Times New Roman"_qs);
    EXPECT_EQ(target.SelFontSize(), 20.0);
    select(target, 1, 2);
    EXPECT_EQ(target.SelBold(), true);
    EXPECT_EQ(target.SelColor(), QColor(255, 0, 0));
    EXPECT_EQ(describe(*target.document()), describe(*source.document()));
}

// A value that does not open with the RTF header is shown literally, backslashes and line break
// included. An empty value empties the box.
TEST(RichTextBox, RtfValueThatIsNotRtfIsShownAsText) {
    RichTextBox box;
    const QString header = u"\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0 x;}}\r\n\\fs40"_qs;
    box.setTextRTF(header);
    EXPECT_EQ(box.Text(), header);
    box.setTextRTF(u""_qs);
    EXPECT_EQ(box.Text(), u""_qs);
}

TEST(RichTextBox, ALoadAfterEmptyingHoldsTheNewContentAsAFreshBoxDoes) {
    RichTextBox source;
    source.setText(u"粗体 and plain"_qs);
    select(source, 0, 2);
    source.setSelBold(true);
    const QString rtf = source.TextRTF();
    // The reference is a box that never held anything. Each load after clearBeforeLoad must match
    // it in text and in describe(), with no leftover blue from "old text".
    RichTextBox fresh;
    fresh.setTextRTF(rtf);

    // Emptied and loaded at once, or changed in between (typed text, a format): the load
    // holds the new content alone, formatted as in a box that never held anything.
    for (const bool changedBetween : {false, true}) {
        SCOPED_TRACE(changedBetween ? "changed in between" : "loaded at once");
        RichTextBox box;
        box.setText(u"old text"_qs);
        box.selectAll();
        box.setSelColor(QColor(0, 0, 255));
        box.clearBeforeLoad();
        EXPECT_EQ(box.Text(), u""_qs);
        if (changedBetween) {
            QTextCursor cursor(box.document());
            QTextCharFormat red;
            red.setForeground(QColor(255, 0, 0));
            cursor.insertText(u"typed"_qs, red);
        }
        box.setTextRTF(rtf);
        EXPECT_EQ(box.Text(), fresh.Text());
        EXPECT_EQ(describe(*box.document()), describe(*fresh.document()));
        // The second half repeats the pattern with setText: after clearing, even typed text must
        // be fully replaced.
        box.clearBeforeLoad();
        if (changedBetween) QTextCursor(box.document()).insertText(u"typed"_qs);
        box.setText(u"plain"_qs);
        EXPECT_EQ(box.Text(), u"plain"_qs);
    }
}

// setText and setTextRTF are not undoable steps. Undo after a load keeps the loaded text and never
// restores "first question edited", while keys typed after a load still undo.
TEST(RichTextBox, UndoNeverBringsBackWhatWasLoadedOver) {
    RichTextBox box;
    box.show();
    box.setText(u"first question"_qs);
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, u" edited"_qs);
    box.setTextRTF(u"{\\rtf1 second}"_qs);
    box.undo();
    EXPECT_EQ(box.Text(), u"second"_qs);
    box.setText(u"third"_qs);
    box.undo();
    EXPECT_EQ(box.Text(), u"third"_qs);
    // Edits after a load still undo.
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, u"!"_qs);
    box.undo();
    EXPECT_EQ(box.Text(), u"third"_qs);
}

TEST(RichTextBox, LoadsRtfAndAnsiTextFiles) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    RichTextBox box;
    box.setText(u"缺少帮助文件"_qs);
    // A failed load returns false and leaves the existing text untouched.
    EXPECT_FALSE(box.LoadFile(dir.filePath(u"missing.rtf"_qs)));
    EXPECT_EQ(box.Text(), u"缺少帮助文件"_qs);

    // An RTF file whose text holds raw GBK bytes as well as escapes.
    EXPECT_TRUE(box.LoadFile(write(
        u"help.rtf"_qs, "{\\rtf1\\ansi\\ansicpg936 {\\b \\'d6\\'d0}" + QByteArray::fromHex("cec4") + "\\par x}")));
    EXPECT_EQ(box.Text(), u"中文\r\nx"_qs);
    box.setSelStart(0);
    box.setSelLength(1);
    EXPECT_EQ(box.SelBold(), true);

    // A file without an RTF header is read as ANSI text, and its line break comes back as \r\n.
    EXPECT_TRUE(box.LoadFile(write(u"help.txt"_qs, QByteArray::fromHex("d6d0cec40d0a41"))));
    EXPECT_EQ(box.Text(), u"中文\r\nA"_qs);
}

// The ! in hasNoValue tests for an empty result, not for a false one: a selection that mixes
// values reports no value at all.
TEST(RichTextBox, SelectionFormattingIsMixedUntilSetForAll) {
    struct Property {
        const char* name;
        std::function<void(RichTextBox&)> set;
        std::function<bool(const RichTextBox&)> isSet;       // the value set is reported
        std::function<bool(const RichTextBox&)> hasNoValue;  // a mixed selection reports none
    };
    const std::vector<Property> properties = {
        {"bold", [](RichTextBox& b) { b.setSelBold(true); }, [](const RichTextBox& b) { return b.SelBold() == true; },
         [](const RichTextBox& b) { return !b.SelBold(); }},
        {"italic", [](RichTextBox& b) { b.setSelItalic(true); },
         [](const RichTextBox& b) { return b.SelItalic() == true; },
         [](const RichTextBox& b) { return !b.SelItalic(); }},
        {"underline", [](RichTextBox& b) { b.setSelUnderline(true); },
         [](const RichTextBox& b) { return b.SelUnderline() == true; },
         [](const RichTextBox& b) { return !b.SelUnderline(); }},
        {"font name", [](RichTextBox& b) { b.setSelFontName(u"楷体_GB2312"_qs); },
         [](const RichTextBox& b) { return b.SelFontName() == u"楷体_GB2312"_qs; },
         [](const RichTextBox& b) { return !b.SelFontName(); }},
        {"size", [](RichTextBox& b) { b.setSelFontSize(28); },
         [](const RichTextBox& b) { return b.SelFontSize() == 28.0; },
         [](const RichTextBox& b) { return !b.SelFontSize(); }},
        {"colour", [](RichTextBox& b) { b.setSelColor(QColor(192, 0, 192)); },
         [](const RichTextBox& b) { return b.SelColor() == QColor(192, 0, 192); },
         [](const RichTextBox& b) { return !b.SelColor(); }},
        {"offset", [](RichTextBox& b) { b.setSelCharOffset(-36); },
         [](const RichTextBox& b) { return b.SelCharOffset() == -36; },
         [](const RichTextBox& b) { return !b.SelCharOffset(); }},
    };
    // Selection positions count the paragraph break as one position, so in "ab\r\ncd" the
    // positions are a=0, b=1, break=2, c=3, d=4. Then select(3,1) is "c" and select(4,1) is "d",
    // which lies outside both sets.
    for (const Property& p : properties) {
        RichTextBox box;
        box.setFont(QFont(u"Times New Roman"_qs, 20));
        box.setText(u"ab\r\ncd"_qs);
        select(box, 0, 2);
        p.set(box);
        EXPECT_TRUE(p.isSet(box)) << p.name;
        select(box, 1, 3);  // "b", the paragraph break, "c"
        EXPECT_TRUE(p.hasNoValue(box)) << p.name;
        p.set(box);
        EXPECT_TRUE(p.isSet(box)) << p.name;
        select(box, 3, 1);
        EXPECT_TRUE(p.isSet(box)) << p.name;
        select(box, 4, 1);
        EXPECT_FALSE(p.isSet(box)) << p.name << ": beyond the selection";
    }
}

// The offset is held in twips rather than tied to the font size. 96 set at size 12 stays 96 after
// the size changes to 10, and through RTF it stays only on the character it was set on.
TEST(RichTextBox, OffsetInTwipsSurvivesSizeChangesAndRtf) {
    RichTextBox box;
    box.setFont(QFont(u"Times New Roman"_qs, 20));
    box.setText(u"x2"_qs);
    select(box, 1, 1);
    box.setSelFontSize(12);
    box.setSelCharOffset(96);
    box.setSelFontSize(10);
    EXPECT_EQ(box.SelCharOffset(), 96);
    EXPECT_EQ(box.SelFontSize(), 10.0);

    RichTextBox copy;
    copy.setTextRTF(box.TextRTF());
    select(copy, 1, 1);
    EXPECT_EQ(copy.SelCharOffset(), 96);
    EXPECT_EQ(copy.SelFontSize(), 10.0);
    select(copy, 0, 1);
    EXPECT_EQ(copy.SelCharOffset(), 0);

    copy.selectAll();
    copy.setSelCharOffset(0);
    EXPECT_EQ(copy.SelCharOffset(), 0);
    EXPECT_FALSE(copy.TextRTF().contains(u"\\up1"_qs));
}

// With an empty selection at the end, the bold and the colour go to the next typed characters
// only; the existing "ab" keeps its format.
TEST(RichTextBox, FormatSetWithNothingSelectedAppliesToWhatIsTypedNext) {
    RichTextBox box;
    box.show();
    box.setText(u"ab"_qs);
    box.setSelStart(2);
    box.setSelBold(true);
    box.setSelColor(QColor(255, 0, 0));
    QTest::keyClicks(&box, u"xy"_qs);
    EXPECT_EQ(box.Text(), u"abxy"_qs);
    select(box, 2, 2);
    EXPECT_EQ(box.SelBold(), true);
    EXPECT_EQ(box.SelColor(), QColor(255, 0, 0));
    select(box, 0, 2);
    EXPECT_EQ(box.SelBold(), false);
}

TEST(RichTextBox, SelectionPositionsAndText) {
    RichTextBox box;
    box.setText(u"ab\r\ncd"_qs);
    select(box, 1, 3);
    EXPECT_EQ(box.SelStart(), 1);
    EXPECT_EQ(box.SelLength(), 3);
    EXPECT_EQ(box.SelText(), u"b\r\nc"_qs);
    // Replacing "b\r\nc" inserts the new text and leaves an empty selection after it.
    box.setSelText(u"X\r\nY"_qs);
    EXPECT_EQ(box.Text(), u"aX\r\nYd"_qs);
    EXPECT_EQ(box.SelLength(), 0);
    // Positions beyond the text stop at its end; the paragraph break is one position.
    box.setSelStart(500);
    EXPECT_EQ(box.SelStart(), 5);
    box.setSelStart(0);
    box.setSelLength(500);
    EXPECT_EQ(box.SelLength(), 5);
}

TEST(RichTextBox, SelectionRtfCarriesItsFormatting) {
    RichTextBox box;
    box.setTextRTF(u"{\\rtf1 ab{\\b cd}ef}"_qs);
    select(box, 1, 2);
    RichTextBox other;
    // SelRTF of positions 1 and 2 gives "bc" with only the c bold, because the bold group began at
    // "cd".
    other.setTextRTF(box.SelRTF());
    EXPECT_EQ(other.Text(), u"bc"_qs);
    select(other, 1, 1);
    EXPECT_EQ(other.SelBold(), true);

    select(box, 4, 2);
    box.setSelRTF(u"{\\rtf1 {\\i X}Y}"_qs);
    EXPECT_EQ(box.Text(), u"abcdXY"_qs);
    select(box, 4, 1);
    EXPECT_EQ(box.SelItalic(), true);
    box.setSelStart(0);
    // A value that is not RTF is inserted as plain text at the empty selection.
    box.setSelRTF(u"plain "_qs);
    EXPECT_EQ(box.Text(), u"plain abcdXY"_qs);
}

// The box-wide setters override every run's own size (the RTF half-point values 20 and 56) and the
// bold c. They also apply to text typed later, and setFontBold(false) clears bold from everything.
TEST(RichTextBox, BoxFontFormatsAllTextAndWhatFollows) {
    RichTextBox box;
    box.show();
    box.setTextRTF(u"{\\rtf1 \\fs20 a\\fs56 b\\b c\\par d}"_qs);
    box.setFontSize(24);
    box.setFontName(u"宋体"_qs);
    box.setFontBold(true);
    EXPECT_EQ(box.FontSize(), 24.0);
    EXPECT_EQ(box.FontName(), u"宋体"_qs);
    EXPECT_TRUE(box.FontBold());
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, u"e"_qs);
    box.selectAll();
    EXPECT_EQ(box.SelFontSize(), 24.0);
    EXPECT_EQ(box.SelFontName(), u"宋体"_qs);
    EXPECT_EQ(box.SelBold(), true);
    box.setFontBold(false);
    box.setFontItalic(true);
    box.setFontUnderline(true);
    box.selectAll();
    EXPECT_EQ(box.SelBold(), false);
    EXPECT_EQ(box.SelItalic(), true);
    EXPECT_EQ(box.SelUnderline(), true);
}

TEST(RichTextBox, LengthLimitRefusesTypingPastIt) {
    RichTextBox box;
    box.show();
    // With a limit of 5, the Return after "abcde" is refused because a break needs two characters
    // of room.
    box.setMaxLength(5);
    QTest::keyClicks(&box, u"abcdefg"_qs);
    EXPECT_EQ(box.Text(), u"abcde"_qs);
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.Text(), u"abcde"_qs);

    // Replacing a selection needs only room for the difference.
    select(box, 1, 2);
    // Room is 5 − 5 + 2 selected = 2, so X and Y replace "bc" and the Z is refused.
    QTest::keyClicks(&box, u"XYZ"_qs);
    EXPECT_EQ(box.Text(), u"aXYde"_qs);

    // A paragraph break counts two characters.
    box.setText(u"abc"_qs);
    box.moveCursor(QTextCursor::End);
    // "abc" plus a break makes 3 + 2 = 5 characters, so the limit is full and "de" is refused.
    QTest::keyClick(&box, Qt::Key_Return);
    EXPECT_EQ(box.Text(), u"abc\r\n"_qs);
    QTest::keyClicks(&box, u"de"_qs);
    EXPECT_EQ(box.Text(), u"abc\r\n"_qs);

    // Deleting still works when the box is full.
    QTest::keyClick(&box, Qt::Key_Backspace);
    QTest::keyClicks(&box, u"de"_qs);
    EXPECT_EQ(box.Text(), u"abcde"_qs);

    // Text the program sets is never cut.
    box.setText(u"0123456789"_qs);
    EXPECT_EQ(box.Text(), u"0123456789"_qs);
}

// Room is 6 − 2 = 4, so the paste keeps "12\r\n", with the break counting two. The composed string
// has room 6 − 4 = 2 and keeps its first two characters.
TEST(RichTextBox, LengthLimitCutsPastedAndComposedText) {
    RichTextBox box;
    box.show();
    box.setMaxLength(6);
    box.setText(u"ab"_qs);
    box.moveCursor(QTextCursor::End);
    QApplication::clipboard()->setText(u"12\r\n3456"_qs);
    box.paste();
    EXPECT_EQ(box.Text(), u"ab12\r\n"_qs);

    box.setText(u"abcd"_qs);
    box.moveCursor(QTextCursor::End);
    QInputMethodEvent compose;
    compose.setCommitString(u"中文字"_qs);
    QApplication::sendEvent(&box, &compose);
    EXPECT_EQ(box.Text(), u"abcd中文"_qs);

    // Without a limit a paste keeps all of it.
    box.setMaxLength(0);
    box.paste();
    EXPECT_EQ(box.Text(), u"abcd中文12\r\n3456"_qs);
}

// While locked, key presses change nothing but setTextRTF still replaces the text; after
// unlocking, typing works again.
TEST(RichTextBox, LockedBoxRefusesTheUserButNotTheProgram) {
    RichTextBox box;
    box.show();
    box.setText(u"abc"_qs);
    box.setLocked(true);
    EXPECT_TRUE(box.Locked());
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, u"x"_qs);
    QTest::keyClick(&box, Qt::Key_Backspace);
    EXPECT_EQ(box.Text(), u"abc"_qs);
    box.setTextRTF(u"{\\rtf1 new}"_qs);
    EXPECT_EQ(box.Text(), u"new"_qs);
    box.setLocked(false);
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, u"x"_qs);
    EXPECT_EQ(box.Text(), u"newx"_qs);
}

// The count rises by exactly one for each setText, each setTextRTF, each typed key and each
// formatting change.
TEST(RichTextBox, ReportsEachChangeOfContentOnce) {
    RichTextBox box;
    box.show();
    QSignalSpy changes(&box, &RichTextBox::Change);
    box.setText(u"a"_qs);
    EXPECT_EQ(changes.count(), 1);
    box.setTextRTF(u"{\\rtf1 a\\par b}"_qs);
    EXPECT_EQ(changes.count(), 2);
    box.moveCursor(QTextCursor::End);
    QTest::keyClicks(&box, u"c"_qs);
    EXPECT_EQ(changes.count(), 3);
    box.selectAll();
    box.setSelBold(true);
    EXPECT_EQ(changes.count(), 4);
}

// The window must be active for focus to move. The line edit holds focus first, so the first click
// gives exactly one GotFocus along with one Click.
TEST(RichTextBox, ReportsClicksFocusAndNotDrags) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new RichTextBox;
    auto* other = new QLineEdit;
    layout->addWidget(box);
    layout->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setText(u"some text to click on"_qs);
    other->setFocus();
    QSignalSpy clicks(box, &RichTextBox::Click);
    QSignalSpy gotFocus(box, &RichTextBox::GotFocus);
    QSignalSpy lostFocus(box, &RichTextBox::LostFocus);

    QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(clicks.count(), 1);
    EXPECT_EQ(gotFocus.count(), 1);

    // A press, a move and a release at a different point form a drag, and they add no Click.
    QTest::mousePress(box->viewport(), Qt::LeftButton, {}, QPoint(5, 10));
    QTest::mouseMove(box->viewport(), QPoint(80, 10));
    QTest::mouseRelease(box->viewport(), Qt::LeftButton, {}, QPoint(80, 10));
    EXPECT_EQ(clicks.count(), 1);

    other->setFocus();
    EXPECT_EQ(lostFocus.count(), 1);
}

// Transparency is carried by two settings together: the viewport's auto-fill is switched off and
// the Base colour's alpha is set to 0. Turning it off restores both.
TEST(RichTextBox, TransparentBoxPaintsNoBackground) {
    RichTextBox box;
    box.setTransparent(true);
    EXPECT_FALSE(box.viewport()->autoFillBackground());
    EXPECT_EQ(box.palette().color(QPalette::Base).alpha(), 0);
    box.setTransparent(false);
    EXPECT_TRUE(box.viewport()->autoFillBackground());
    EXPECT_EQ(box.palette().color(QPalette::Base).alpha(), 255);
}

TEST(RichTextBox, LengthLimitCountsLineBreaksAndKeepsCharacterPairsWhole) {
    RichTextBox box;
    box.show();
    // A selected line break is two characters of Text(): replacing it frees both.
    box.setMaxLength(4);
    box.setTextRTF(u"{\\rtf1 a\\line b}"_qs);
    ASSERT_EQ(box.Text(), u"a\r\nb"_qs);
    box.selectAll();
    QApplication::clipboard()->setText(u"wxyz"_qs);
    box.paste();
    EXPECT_EQ(box.Text(), u"wxyz"_qs);

    // A character beyond the BMP that does not fit is left out whole, never half of it.
    box.setMaxLength(3);
    box.setText(u"ab"_qs);
    box.moveCursor(QTextCursor::End);
    QInputMethodEvent compose;
    compose.setCommitString(u"\U0001F600"_qs);
    QApplication::sendEvent(&box, &compose);
    EXPECT_EQ(box.Text(), u"ab"_qs);
    QApplication::clipboard()->setText(u"c\U0001F600"_qs);
    box.paste();
    EXPECT_EQ(box.Text(), u"abc"_qs);
}

TEST(RichTextBox, OffsetsBeyondWhatRtfCarriesAreKeptAtTheLimit) {
    // Both signs of an out-of-range offset, and int's minimum too, are clamped to
    // ±kMaxOffsetTwips. The clamped value then survives the RTF round trip unchanged.
    for (const int asked : {40000, -40000, std::numeric_limits<int>::min()}) {
        RichTextBox source;
        source.setText(u"x"_qs);
        select(source, 0, 1);
        source.setSelCharOffset(asked);
        const int kept = asked > 0 ? RtfFormat::kMaxOffsetTwips : -RtfFormat::kMaxOffsetTwips;
        EXPECT_EQ(source.SelCharOffset(), kept);
        RichTextBox target;
        target.setTextRTF(source.TextRTF());
        select(target, 0, 1);
        EXPECT_EQ(target.SelCharOffset(), kept) << asked;
    }
}

using LeavingOwner = LeavingClipboardOwner;

TEST(RichTextBox, PasteReadsTheClipboardOnceAndTakesThePlainTextWhenTheRichCannotBeRead) {
    const QString html = u"text/html"_qs, plain = u"text/plain"_qs;
    // answers is passed to the owner with the offered formats. A case with bold false skips the
    // bold check rather than asserting normal weight.
    struct Case {
        const char* name;
        bool rich;
        int maxLength;
        QHash<QString, QString> offered;
        int answers;
        QString pasted;
        bool bold;
    };
    // The limited rich case keeps the first three characters of the HTML text, not the
    // one-character plain alternative. An HTML entry holding a null string counts as unreadable
    // and the plain text is used. With no answers nothing is pasted and the box stays empty.
    const Case cases[] = {
        // A name box of a new paper (plain, at most 50): the owner answers once and quits.
        {"plain box, owner leaves",
         false,
         50,
         {{html, u"<b>试卷甲</b>"_qs}, {plain, u"试卷甲"_qs}},
         1,
         u"试卷甲"_qs,
         false},
        {"rich box, owner leaves", true, 0, {{html, u"<b>粗体</b>"_qs}, {plain, u"粗体"_qs}}, 1, u"粗体"_qs, true},
        {"rich box with a limit, owner leaves",
         true,
         3,
         {{html, u"<b>粗体字很长</b>"_qs}, {plain, u"x"_qs}},
         1,
         u"粗体字"_qs,
         false},
        {"rich content unreadable", true, 0, {{html, QString()}, {plain, u"纯文本"_qs}}, 9, u"纯文本"_qs, false},
        {"owner gone before the read", true, 50, {{html, u"<b>x</b>"_qs}, {plain, u"x"_qs}}, 0, QString(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RichTextBox box;
        box.show();
        box.setAcceptRichText(c.rich);
        box.setMaxLength(c.maxLength);
        auto* owner = new LeavingOwner(c.offered, c.answers);
        QApplication::clipboard()->setMimeData(owner);  // the clipboard owns it from here
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box.Text(), c.pasted);
        EXPECT_LE(owner->formatReads, 1);
        EXPECT_LE(owner->reads, 2) << "each offered text is read at most once";
        if (c.bold) {
            QTextCursor cursor(box.document());
            // A cursor's charFormat is the format of the character before it, so the cursor moves
            // past the first character to test that character.
            cursor.movePosition(QTextCursor::NextCharacter);
            EXPECT_GE(cursor.charFormat().fontWeight(), QFont::Bold);
        }
        // Clearing between cases stops any case from reading the previous owner's data.
        QApplication::clipboard()->clear();
    }
}

// A plain box takes the plain text even when HTML is offered, and it reads that text exactly once.
TEST(RichTextBox, APlainTextBoxPastesWhatTheClipboardAnsweredOnce) {
    PlainTextBox box;
    box.show();
    auto* owner = new LeavingOwner({{u"text/html"_qs, u"<b>SELECT</b>"_qs}, {u"text/plain"_qs, u"SELECT 1"_qs}}, 1);
    QApplication::clipboard()->setMimeData(owner);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.toPlainText(), u"SELECT 1"_qs);
    EXPECT_LE(owner->formatReads, 1);
    EXPECT_EQ(owner->reads, 1);
    QApplication::clipboard()->clear();
}
