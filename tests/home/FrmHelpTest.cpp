// The help window: the help file of the program folder or the missing-file text, its layout,
// and the two web buttons.
#include "HomeFixture.h"
#include "home/FrmHelp.h"
#include "home/HomeWindows.h"
#include "widgets/RichTextBox.h"

#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QUrlQuery>

class FrmHelpWindow : public HomeFixture {
protected:
    void installHelpFile() {
        // installHelpFile copies the help file from the source tree's data folder into m_folder.
        // The source path adds its own slash, but the target is appended straight to
        // m_folder.path(), so that path must already end in a separator. The failure message names
        // the source path, so a missing data file shows which one.
        const QString source = TempProgramFolder::sourceDir() + QStringLiteral("/data/PVN帮助.RTF");
        ASSERT_TRUE(QFile::copy(source, m_folder.path() + QStringLiteral("PVN帮助.RTF"))) << source.toStdString();
    }
    // Finds the rich text box by its object name. Each test that relies on it either checks it for
    // null first or reads it only after FrmHelp has built it.
    static RichTextBox* box(FrmHelp& w) { return w.findChild<RichTextBox*>(QStringLiteral("RichTextBox1")); }
};

// No help file was copied into m_folder, so FrmHelp shows its fixed missing-file text. The check
// compares every character, including the CR LF breaks and the two-space indents, and the box must
// still be read-only.
TEST_F(FrmHelpWindow, WithoutTheFileItSaysWhatIsMissing) {
    FrmHelp w;
    ASSERT_NE(box(w), nullptr);
    EXPECT_EQ(box(w)->Text(), QStringLiteral("\r\n  程序目录下缺少《PVN帮助.RTF》，无法打开帮助文件!\r\n\r\n"
                                             "  请重新安装该软件，或拷入《PVN帮助.RTF》。"));
    EXPECT_TRUE(box(w)->isReadOnly());
}

// With the help file installed, none of the missing-file text remains, and the headings of each
// part of the help must appear in the plain text.
TEST_F(FrmHelpWindow, TheProgramsHelpFileReplacesTheMissingFileText) {
    installHelpFile();
    FrmHelp w;
    const QString shown = box(w)->Text();
    EXPECT_FALSE(shown.contains(QStringLiteral("程序目录下缺少")));
    // The help speaks of what the program does: papers, the three orders, settings, remote
    // functions and the keys.
    for (const char* topic : {"《Zorvik综合培训系统》使用帮助", "选择当前试卷", "顺序学习", "难点学习", "随机学习",
                              "设置参数与模拟测试", "远程功能", "键盘按键", "F1：在任何窗口中打开本帮助。"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(topic))) << topic;
    // Headings keep their formatting.
    QTextCursor c(box(w)->document());
    // A fresh cursor sits before the first character, and charFormat() gives the format of the
    // character just before the cursor. One step forward therefore reads the first character's
    // format, which must be at least bold.
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_TRUE(c.charFormat().fontWeight() >= QFont::Bold);
    EXPECT_TRUE(box(w)->isReadOnly());
}

// The help describes the import text format and embeds the shipped example file. This test checks
// both the rule words and that the example text appears in full.
TEST_F(FrmHelpWindow, TheHelpGivesTheQuestionTextFormatWithTheShippedExample) {
    installHelpFile();
    FrmHelp w;
    const QString shown = box(w)->Text();
    for (const char* rule :
         {"导入试题的文本格式", "答案：", "解答：", "判断题", "单选题", "多选题", "填空题", "知识题", "《TK100A.txt》"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(rule))) << rule;
    // The example file of the program folder stands in the help line by line.
    QFile example(TempProgramFolder::sourceDir() + QStringLiteral("/data/TK100A.txt"));
    ASSERT_TRUE(example.open(QIODevice::ReadOnly));
    // The file is read as UTF-8 and every U+FEFF is removed, because a byte order mark would never
    // appear in the shown help text.
    const QString text = QString::fromUtf8(example.readAll()).remove(QChar(0xFEFF));
    // Lines are split on CR LF with empty lines dropped, then rejoined, so the expected block has
    // no blank lines. If the file used bare LF breaks, the split would give a single line and the
    // size check would stop the test.
    const QStringList lines = text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 20);
    QString expected = lines.join(QStringLiteral("\r\n"));
    QString compact = shown;
    // Each double CR LF becomes one, so a single blank line between example lines in the help no
    // longer breaks the match. The replace does one pass without overlap, so "a\r\n\r\n\r\nb"
    // becomes "a\r\n\r\nb": a run of two blank lines still leaves one.
    compact.replace(QStringLiteral("\r\n\r\n"), QStringLiteral("\r\n"));
    EXPECT_TRUE(compact.contains(expected)) << compact.toStdString();
}

// A file with the right name whose content is not rich text counts the same as no file. Only the
// key phrase is checked, not the whole text.
TEST_F(FrmHelpWindow, AnUnreadableFileLeavesTheMissingFileText) {
    QFile f(m_folder.path() + QStringLiteral("PVN帮助.RTF"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is no rich text");
    f.close();
    FrmHelp w;
    EXPECT_TRUE(box(w)->Text().contains(QStringLiteral("程序目录下缺少《PVN帮助.RTF》")));
}

TEST_F(FrmHelpWindow, LayoutAndCaptions) {
    FrmHelp w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("帮助文件"));
    // The window and control sizes are given in the design's units and converted with px, as for
    // the home window's places. Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(w.size(), QSize(px(12510), px(9225)));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
    struct Place {
        const char* name;
        int left, top, width, height;
    } places[] = {{"LabelTop", 0, 120, 8895, 615},
                  {"dcButton1", 9120, 120, 1575, 450},
                  {"dcButton2", 10800, 120, 1575, 450},
                  {"RichTextBox1", 0, 720, 12495, 8535}};
    for (const Place& p : places) {
        QWidget* c = w.findChild<QWidget*>(QString::fromUtf8(p.name));
        ASSERT_NE(c, nullptr) << p.name;
        EXPECT_EQ(c->geometry(), QRect(px(p.left), px(p.top), px(p.width), px(p.height))) << p.name;
    }
    auto* top = w.findChild<QLabel*>(QStringLiteral("LabelTop"));
    EXPECT_EQ(top->text(), QStringLiteral("《Zorvik》--- 开放的学习与培训平台"));
    // The caption label keeps its dark red text and its 21.75 point size.
    EXPECT_EQ(top->palette().color(QPalette::WindowText), QColor(0xC0, 0, 0));
    EXPECT_DOUBLE_EQ(top->font().pointSizeF(), 21.75);
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("dcButton1"))->text(), QStringLiteral("访问首页"));
    EXPECT_EQ(w.findChild<QPushButton*>(QStringLiteral("dcButton2"))->text(), QStringLiteral("百度新版本"));
}

TEST_F(FrmHelpWindow, WebButtonsOpenTheHomePageAndASearchForDownloads) {
    // The catcher takes every https URL the window hands to QDesktopServices, so nothing reaches a
    // real browser. The handler is removed only after the inner block has destroyed the window.
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    {
        FrmHelp w;
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("dcButton1")), Qt::LeftButton);
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("dcButton2")), Qt::LeftButton);
        // The first two clicks each open a URL. After the link domain in the version record is
        // cleared, the third click on dcButton1 opens nothing, which is why exactly two URLs are
        // expected.
        KvoBanBen::VersionRecord.链接域名.clear();
        QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("dcButton1")), Qt::LeftButton);
    }
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("https://zorvik.example.org")));
    EXPECT_EQ(catcher.urls[1].host(), QStringLiteral("www.baidu.com"));
    // The search words sit in the wd query item, and FullyDecoded turns the percent-encoded
    // Chinese back into text before the substring checks.
    const QString words = QUrlQuery(catcher.urls[1]).queryItemValue(QStringLiteral("wd"), QUrl::FullyDecoded);
    EXPECT_TRUE(words.contains(QStringLiteral("Zorvik"))) << words.toStdString();
    EXPECT_TRUE(words.contains(QStringLiteral("下载"))) << words.toStdString();
}

TEST_F(FrmHelpWindow, TheHelpWindowIsRegisteredByItsName) {
    // RegisterHomeWindows makes FrmHelp available under its class name, which the home window's
    // help door depends on.
    RegisterHomeWindows();
    EXPECT_TRUE(WindowRegistry::IsAvailable(QStringLiteral("FrmHelp")));
}
