// The RTF header tool: the code-protected write of the header, its refusal of unbalanced
// braces, the conversions, the format buttons and the counts.
#include "AdminFixture.h"

#include "admin/FrmGeShi.h"
#include "widgets/RichTextBox.h"

#include <QCheckBox>

namespace {

// An RTF header fragment with two opening and two closing braces, so the brace check passes; after
// a Yes the stored row must equal it exactly.
const QString kHeader = QStringLiteral("\\ansi\\ansicpg936\\deff0{\\fonttbl{\\f0\\fnil\\fcharset134 宋体;}}");

// Signs in as the top administrator and records the stored header before the window opens, so
// every test can prove that a refused or failed write left the row unchanged.
class FrmGeShiTest : public AdminFixture {
protected:
    // Reads the row straight from the database rather than through the window, so it reflects what
    // a write really stored and not what the window keeps in memory.
    QString storedHeader() {
        return scalar(QStringLiteral("SELECT 格式串 FROM 版本表 WHERE 软件ID = 'PvnRiRe100'")).toString();
    }
    RichTextBox* rich() { return control<RichTextBox>(QStringLiteral("RtxtBox1")); }
    QString m_original;
    void SetUp() override {
        AdminFixture::SetUp();
        signInAsTopAdministrator();
        // Read before open<FrmGeShi>() so the baseline is the value the window loaded; the
        // access-code test relies on this when the load button still shows it after a successful
        // write.
        m_original = storedHeader();
        open<FrmGeShi>();
    }
};

// Checks the state the window is built with: title, size, default texts and fonts of both boxes,
// the two count labels and the tooltips of two buttons.
TEST_F(FrmGeShiTest, OpensWithTheDesignContents) {
    EXPECT_EQ(m_window->windowTitle(), QStringLiteral(" 测试并设置：导出RTF试题时，所用标题的格式串"));
    EXPECT_EQ(m_window->size(), QSize(1016, 706));
    EXPECT_EQ(rich()->Text(), QStringLiteral("RtxtBox1"));
    EXPECT_EQ(rich()->FontName(), QStringLiteral("Times New Roman"));
    EXPECT_DOUBLE_EQ(rich()->FontSize(), 20.5);
    // The plain box starts with its own name followed by a newline.
    EXPECT_EQ(text("TextBox1"), QStringLiteral("TextBox1\n"));
    EXPECT_EQ(text("Label02"), QStringLiteral("RTF的字符数"));
    EXPECT_EQ(text("Label04"), QStringLiteral("TXT的字符数"));
    EXPECT_EQ(control("dcButA1")->toolTip(), QStringLiteral("通常针对选定字符；不选定字符时，就针对全文。"));
    EXPECT_EQ(control("dcButB4")->toolTip(), QStringLiteral("命 令 按 钮"));
}

// The access code decides whether anything is written; only the right one, answered Yes, writes.
TEST_F(FrmGeShiTest, WriteNeedsTheExactAccessCodeAndAYes) {
    // The code comes from Settings, so the cases hold whatever the code is.
    const QString code = Settings::adminAccessCode();
    struct Case {
        const char* name;
        std::optional<QString> typed;
        Prompts::Answer confirm;
        bool written;
        int prompts;
    };
    // Each case gives the text typed into the password prompt (nullopt cancels it), the answer to
    // the save question, whether the row changes and the prompt count: 1 is the password prompt
    // alone, 2 adds the save question, 3 adds the success message. The "other case" entry differs
    // from the code only in letter case, so the match must be case-sensitive. The case that writes
    // is last, so every earlier one still compares against m_original.
    const Case cases[] = {
        {"cancelled", std::nullopt, Prompts::Answer::Yes, false, 1},
        {"empty", QString(), Prompts::Answer::Yes, false, 1},
        {"trailing blank", code + QLatin1Char(' '), Prompts::Answer::Yes, false, 1},
        {"other case", code.toLower() == code ? code.toUpper() : code.toLower(), Prompts::Answer::Yes, false, 1},
        {"right code, No", code, Prompts::Answer::No, false, 2},
        {"right code, Yes", code, Prompts::Answer::Yes, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared each round so the count and records()[0] belong to this click only.
        prompts().clear();
        type(QStringLiteral("TextBox1"), kHeader);
        prompts().type(c.typed);
        prompts().answer(c.confirm);
        click(QStringLiteral("dcBut04"));
        // On a wrong count, the failure message shows the texts of all prompts that appeared.
        ASSERT_EQ(prompts().count(), c.prompts) << prompts().texts().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(prompts().records()[0].kind, Prompts::ScriptedPrompts::Kind::Input);
        EXPECT_EQ(prompts().records()[0].text, QStringLiteral("必须输入[写入操作]的密码。"));
        EXPECT_EQ(prompts().records()[0].title, QStringLiteral("输入密码"));
        if (c.prompts >= 2) {
            EXPECT_EQ(prompts().records()[1].text, QStringLiteral("是否将TXT信息存为数据库的Psys格式串？"));
            EXPECT_EQ(prompts().records()[1].title, QStringLiteral("是否保存？"));
        }
        if (c.written) {
            EXPECT_EQ(prompts().last().text, QStringLiteral("写入[Psys格式串] OK！"));
        }
        EXPECT_EQ(storedHeader(), c.written ? kHeader : m_original);
    }
    // The copy in memory keeps the header of the start: the load shows the old one.
    click(QStringLiteral("dcBut01"));
    // This runs after the one successful write, so the row holds kHeader while the reload still
    // shows the header present at the start.
    EXPECT_EQ(text("TextBox1"), m_original);
}

// Each bad header is typed with the right code and must give exactly two prompts: the password
// prompt and the brace error. The check therefore comes before the save question, and nothing is
// stored.
TEST_F(FrmGeShiTest, HeaderWithUnbalancedBracesIsRefused) {
    const QString bad[] = {
        QStringLiteral("\\ansi{\\fonttbl{\\f0 宋体;}"),  // a group left open
        QStringLiteral("\\ansi}{\\fonttbl}"),            // a close before its open
        QStringLiteral("\\ansi{\\fonttbl\\}"),           // an escaped brace closes nothing
    };
    for (const QString& header : bad) {
        SCOPED_TRACE(header.toStdString());
        prompts().clear();
        type(QStringLiteral("TextBox1"), header);
        prompts().type(Settings::adminAccessCode());
        click(QStringLiteral("dcBut04"));
        ASSERT_EQ(prompts().count(), 2);
        EXPECT_TRUE(prompts().last().text.startsWith(QStringLiteral("格式串中的花括号")));
        EXPECT_EQ(storedHeader(), m_original);
    }
    // Escaped braces inside a balanced header are text and do not count.
    prompts().clear();
    // One escaped brace sits inside the font name; counting it as an opener would leave a group
    // open and refuse the header, so a successful store shows that escapes are skipped. No answer
    // is set, so the save question is answered Yes.
    const QString escaped = QStringLiteral("\\ansi{\\fonttbl{\\f0 a\\{b;}}");
    type(QStringLiteral("TextBox1"), escaped);
    prompts().type(Settings::adminAccessCode());
    click(QStringLiteral("dcBut04"));
    EXPECT_EQ(storedHeader(), escaped);
}

// failOn makes the UPDATE on 版本表 fail. The three prompts are the password prompt, the save
// question and the error report, and the row keeps its baseline.
TEST_F(FrmGeShiTest, AFailedWriteIsReported) {
    failOn("UPDATE", "版本表");
    type(QStringLiteral("TextBox1"), kHeader);
    prompts().type(Settings::adminAccessCode());
    click(QStringLiteral("dcBut04"));
    ASSERT_EQ(prompts().count(), 3);
    EXPECT_EQ(prompts().last().text, QStringLiteral("写入[Psys格式串]时出错，数据库中的格式串没有改变！"));
    EXPECT_EQ(storedHeader(), m_original);
}

// Converts the rich box to its RTF source and back, checking the text each way and the character
// counts in both labels.
TEST_F(FrmGeShiTest, ConversionsBothWaysUpdateTheCounts) {
    click(QStringLiteral("dcBut02"));  // RTF --> TXT
    const QString source = text("TextBox1");
    EXPECT_TRUE(source.startsWith(QStringLiteral("{\\rtf1"))) << source.toStdString();
    EXPECT_TRUE(source.contains(QStringLiteral("RtxtBox1")));
    // Counted with CR LF line breaks, as the text is stored.
    const int crlfLength = static_cast<int>(source.size() + source.count(QLatin1Char('\n')));
    EXPECT_EQ(text("Label04"), QStringLiteral("所有字符数：%1 个").arg(crlfLength));

    // A minimal RTF with one bold group; converted, it gives "粗体 normal": 2 Chinese characters, a
    // space and 6 letters, 9 in all.
    type(QStringLiteral("TextBox1"), QStringLiteral("{\\rtf1\\ansi {\\b 粗体} normal\\par}"));
    click(QStringLiteral("dcBut03"));  // TXT --> RTF
    EXPECT_EQ(rich()->Text(), QStringLiteral("粗体 normal"));
    EXPECT_EQ(text("Label02"), QStringLiteral("有效txt字符：9 个"));
    // The first two characters are the bold group's text, so their selection must read bold.
    rich()->setSelStart(0);
    rich()->setSelLength(2);
    EXPECT_EQ(rich()->SelBold(), std::optional<bool>(true));
}

// An empty source gives only the two labels joined by CR LF. For "A中", each character is listed
// after an ideographic space as char=code. Asc and AscW agree for A and differ for the Chinese
// character.
TEST_F(FrmGeShiTest, CharacterCodesOfTheSource) {
    type(QStringLiteral("TextBox1"), QString());
    click(QStringLiteral("dcBut05"));
    EXPECT_EQ(rich()->Text(), QStringLiteral("Asc值：\r\nAscW值："));
    type(QStringLiteral("TextBox1"), QStringLiteral("A中"));
    click(QStringLiteral("dcBut05"));
    EXPECT_EQ(rich()->Text(), QStringLiteral("Asc值：\u3000A=65\u3000中=-10544\r\nAscW值：\u3000A=65\u3000中=20013"));
}

// With CheckKongJian checked, the size button sets the whole box, so 3..6 also reads 24 points,
// while the red button colours only 0..3.
TEST_F(FrmGeShiTest, FormatButtonsFollowTheWholeBoxChoiceButColoursOnlyTheSelection) {
    rich()->setText(QStringLiteral("abcdef"));
    rich()->setSelStart(0);
    rich()->setSelLength(3);
    control<QCheckBox>(QStringLiteral("CheckKongJian"))->setChecked(true);
    click(QStringLiteral("dcButB2"));  // 大字体: the whole box
    click(QStringLiteral("dcButB4"));  // 红色字: the selection only
    EXPECT_DOUBLE_EQ(rich()->FontSize(), 24);
    EXPECT_EQ(rich()->SelColor(), std::optional<QColor>(QColor(0xFF, 0, 0)));
    rich()->setSelStart(3);
    rich()->setSelLength(3);
    EXPECT_EQ(rich()->SelFontSize(), std::optional<double>(24));
    EXPECT_NE(rich()->SelColor(), std::optional<QColor>(QColor(0xFF, 0, 0)));

    // Once unchecked, bold and the font name reach only the current selection 3..6, and 0..3 stays
    // not bold.
    control<QCheckBox>(QStringLiteral("CheckKongJian"))->setChecked(false);
    click(QStringLiteral("dcButA1"));  // bold: the selection (3..6) only
    click(QStringLiteral("dcButA6"));
    EXPECT_EQ(rich()->SelBold(), std::optional<bool>(true));
    EXPECT_EQ(rich()->SelFontName(), std::optional<QString>(QStringLiteral("楷体_GB2312")));
    rich()->setSelStart(0);
    rich()->setSelLength(3);
    EXPECT_EQ(rich()->SelBold(), std::optional<bool>(false));

    // 全为默认 on the selection: plain Times New Roman of 20 points in black on the base line.
    rich()->setSelStart(0);
    rich()->setSelLength(6);
    // A raised offset is set first, so the reset can be seen to bring it back to 0.
    rich()->setSelCharOffset(60);
    click(QStringLiteral("dcButB3"));
    EXPECT_EQ(rich()->SelBold(), std::optional<bool>(false));
    EXPECT_EQ(rich()->SelFontName(), std::optional<QString>(QStringLiteral("Times New Roman")));
    EXPECT_EQ(rich()->SelFontSize(), std::optional<double>(20));
    EXPECT_EQ(rich()->SelColor(), std::optional<QColor>(QColor(0, 0, 0)));
    EXPECT_EQ(rich()->SelCharOffset(), std::optional<int>(0));
}

// The trailing blank after the first \par is dropped, and the two extra lines holding only \par
// go, leaving "a\par\nb".
TEST_F(FrmGeShiTest, ClickOnTheReminderTidiesTheSource) {
    type(QStringLiteral("TextBox1"), QStringLiteral("a\\par \n\\par\n\\par\nb"));
    click(QStringLiteral("LabelTiShi"));
    EXPECT_EQ(text("TextBox1"), QStringLiteral("a\\par\nb"));
}

}  // namespace
