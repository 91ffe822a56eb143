// The paper editor through its controls: opening, adding and saving, navigation and Go, the
// pickers, the rights, making a paper current and counting the stand-alone user's items.
#include "LeavingClipboardOwner.h"
#include "PaperEditorFixture.h"
#include "ReadOnlyFolder.h"

#include "core/FailureText.h"

#include <QClipboard>

using KvoMain::CurrentPaper;
using KvoMain::CurrentUser;

namespace {

using PaperEditorTest = PaperEditorFixture;

const QStringList kBrowseButtons = {"CommYouHua",    "Com默认ID",      "cmdRefresh",    "cmdFirst",  "cmdPrevious",
                                    "cmdNext",       "cmdLast",        "cmdAdd",        "cmdDelete", "cmdCancel",
                                    "dcBut单机试题", "ComGuiYiHua(1)", "ComGuiYiHua(5)"};

}  // namespace

TEST_F(PaperEditorTest, AnEmptyTableOpensAddingWithTheNewPaperDefaults) {
    CurrentUser.位置 = "0101";
    CurrentUser.难度 = " 3 ";
    CurrentUser.类别 = "zz";  // not in its list: emptied at once
    window();
    EXPECT_EQ(window().windowTitle(), " 管 理 试 卷");
    EXPECT_TRUE(window().Adding());
    EXPECT_EQ(text("LabJiLu"), "0000");
    EXPECT_EQ(text("TextJiLu"), "-1");
    for (const QString& b : kBrowseButtons) EXPECT_FALSE(visible(b)) << b.toStdString();
    EXPECT_TRUE(visible("cmdUpdate"));
    EXPECT_TRUE(visible("cmdClose"));
    EXPECT_TRUE(field(1).startsWith("abc") && field(1).endsWith("01")) << field(1).toStdString();
    EXPECT_EQ(field(1).size(), 3 + 6 + 2);
    EXPECT_EQ(field(0), "1");
    EXPECT_EQ(field(3), "abc");
    EXPECT_EQ(field(19), "5");
    EXPECT_EQ(field(22), "2000-1-1");
    EXPECT_EQ(field(26), "2026-03-02");
    EXPECT_EQ(field(10), "0");
    EXPECT_EQ(field(23), "0");
    EXPECT_EQ(text("TextDrop1"), "北京市");
    EXPECT_EQ(field(4), "0101");
    EXPECT_EQ(text("TextDrop5"), "容易");
    EXPECT_EQ(text("TextDrop3"), "");
    EXPECT_EQ(field(6), "");

    typeName("  安全生产知识  ");
    textBox(17)->setText(" 备注 ");
    click("cmdUpdate");
    EXPECT_EQ(promptTexts(), QStringList({"已经成功保存数据！"}));
    EXPECT_FALSE(window().Adding());
    EXPECT_EQ(text("LabJiLu"), "1 套");
    EXPECT_EQ(text("TextJiLu"), "1");
    EXPECT_EQ(textBox(2)->Text(), "安全生产知识");
    for (const char* b : {"cmdAdd", "cmdDelete", "Com默认ID", "cmdFirst"}) EXPECT_TRUE(visible(b));
    const db::Rows r = rows(
        "SELECT 名称, 用户号, 位置, 类别, 难度, 信誉度, 审核日期, 新建日期, 修改日期, 备注, 排序, 修改否 FROM 试卷库");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0][0].toString(), "安全生产知识");
    EXPECT_EQ(r[0][1].toString(), "abc");
    EXPECT_EQ(r[0][2].toString(), "0101");
    EXPECT_EQ(r[0][3].toString(), "");
    EXPECT_EQ(r[0][4].toString(), "3");
    EXPECT_EQ(r[0][5].toInt(), 5);
    EXPECT_EQ(r[0][6].toString(), "2000-01-01");
    EXPECT_EQ(r[0][7].toString(), "2026-03-02");
    EXPECT_EQ(r[0][8].toString(), "2026-03-02");
    EXPECT_EQ(r[0][9].toString(), " 备注 ");
    EXPECT_EQ(r[0][10].toInt(), 1);
    EXPECT_EQ(r[0][11].toInt(), 0);
}

TEST_F(PaperEditorTest, NewPaperLevelIsTheUsersCappedAtSix) {
    for (const auto& [level, shown] : {std::pair{3, "3"}, {6, "6"}, {8, "6"}}) {
        m_window.reset();
        user("abc", level);
        window();
        EXPECT_EQ(field(19), shown) << level;
    }
}

TEST_F(PaperEditorTest, OpensOnThePaperAskedForAndEmptiesTheHandOverValues) {
    addPaper("P3", "卷三名称啊", "abc", 5);
    addPaper("P1", "卷一名称啊", "abc", 5);  // equal order: by number
    addPaper("P2", "卷二名称啊", "abc", 2);
    const struct {
        QString wanted;
        int position;
        QString number;
    } cases[] = {{"", 1, "P2"}, {" ", 1, "P2"}, {"P3", 3, "P3"}, {"P1", 2, "P1"}, {"none", 3, "P3"}};
    for (const auto& c : cases) {
        m_window.reset();
        KvoMain::EditPaperId = c.wanted;
        KvoMain::OpenMode = "x";
        window();
        EXPECT_EQ(window().PaperPosition(), c.position) << c.wanted.toStdString();
        EXPECT_EQ(field(1), c.number);
        EXPECT_EQ(text("TextJiLu"), QString::number(c.position));
        EXPECT_EQ(text("LabJiLu"), "3 套");
        EXPECT_TRUE(KvoMain::EditPaperId.isEmpty());
        EXPECT_TRUE(KvoMain::OpenMode.isEmpty());
    }
}

TEST_F(PaperEditorTest, NavigationWalksTheOrderAndEnablesItsButtons) {
    for (int i = 1; i <= 5; ++i) addPaper(QStringLiteral("P%1").arg(i), "一套试卷名称", "abc", i);
    window();
    EXPECT_FALSE(enabled("cmdFirst"));
    EXPECT_FALSE(enabled("cmdPrevious"));
    click("cmdNext");
    click("cmdNext");
    EXPECT_EQ(field(1), "P3");
    EXPECT_TRUE(enabled("cmdFirst"));
    click("cmdLast");
    EXPECT_EQ(field(1), "P5");
    EXPECT_FALSE(enabled("cmdNext"));
    EXPECT_FALSE(enabled("cmdLast"));
    click("cmdPrevious");
    EXPECT_EQ(field(1), "P4");
    click("cmdFirst");
    EXPECT_EQ(field(1), "P1");
    EXPECT_EQ(text("TextJiLu"), "1");
    // Go: full-width digits, letters, blank, beyond the end, a half.
    const std::pair<QString, int> goes[] = {{"０３", 3}, {"abc", 1}, {"  ", 1}, {"999", 5},
                                            {"-4", 1},   {"2.5", 2}, {"3,", 3}};
    for (const auto& [typed, position] : goes) {
        control<QLineEdit>("TextJiLu")->setText(typed);
        click("cmdRefresh");
        EXPECT_EQ(window().PaperPosition(), position) << typed.toStdString();
        EXPECT_EQ(field(1), QStringLiteral("P%1").arg(position));
        EXPECT_EQ(text("TextJiLu"), QString::number(position));
    }
    EXPECT_TRUE(promptTexts().isEmpty());
}

// The window shows the paper asked for as it is built; the order of all the papers is read once
// the window is painted, and the count, the position and the moves follow it; so do the
// stand-alone user's counts and the hand-over's button.
TEST_F(PaperEditorTest, ShowsThePaperAtOnceAndItsPlaceOnceTheOrderIsIn) {
    addPaper("P3", "卷三名称啊", "abc", 5);
    addPaper("P1", "卷一名称啊", "abc", 5);
    addPaper("P2", "卷二名称啊", "abc", 2);
    addQuestion("单机用户Q1", "P1", 0, "单机用户");  // counted for the hand-over once painted
    const struct {
        QString wanted;
        int position;
        QString number;
    } cases[] = {{"", 1, "P2"}, {"P1", 2, "P1"}, {"P3", 3, "P3"}, {"none", 3, "P3"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanted.toStdString());
        KvoMain::EditPaperId = c.wanted;
        FrmShiJuanEdit editor;  // built, not painted yet
        ASSERT_TRUE(editor.IsOpen());
        const auto shown = [&editor](const char* name) {
            if (auto* l = editor.findChild<QLabel*>(QString::fromUtf8(name))) return l->text();
            return editor.findChild<QLineEdit*>(QString::fromUtf8(name))->text();
        };
        const auto enabledIn = [&editor](const char* name) {
            return editor.findChild<QPushButton*>(QString::fromUtf8(name))->isEnabled();
        };
        EXPECT_FALSE(editor.BackgroundIdle());
        EXPECT_EQ(editor.PaperCount(), 0);
        EXPECT_FALSE(enabledIn("dcBut单机试题"));
        EXPECT_EQ(shown("txtFields(1)"), c.number);
        EXPECT_EQ(editor.findChild<RichTextBox*>("RtxtBox(2)")->Text(), cell("试卷库", "编号 = ?", {c.number}, "名称"));
        EXPECT_EQ(shown("LabJiLu"), "");
        EXPECT_EQ(shown("TextJiLu"), "");
        for (const char* move : {"cmdFirst", "cmdPrevious", "cmdNext", "cmdLast", "cmdRefresh"})
            EXPECT_FALSE(enabledIn(move)) << move;
        EXPECT_TRUE(KvoMain::EditPaperId.isEmpty());

        editor.show();
        ASSERT_TRUE(QTest::qWaitFor([&editor] { return editor.BackgroundIdle(); }, 10000));
        EXPECT_EQ(editor.PaperPosition(), c.position);
        EXPECT_EQ(editor.StandaloneQuestionCount(), 1);
        EXPECT_TRUE(enabledIn("dcBut单机试题"));
        EXPECT_EQ(editor.PaperCount(), 3);
        EXPECT_EQ(shown("TextJiLu"), QString::number(c.position));
        EXPECT_EQ(shown("LabJiLu"), "3 套");
        EXPECT_EQ(enabledIn("cmdFirst"), c.position > 1);
        EXPECT_EQ(enabledIn("cmdPrevious"), c.position > 1);
        EXPECT_EQ(enabledIn("cmdNext"), c.position < 3);
        EXPECT_EQ(enabledIn("cmdLast"), c.position < 3);
        EXPECT_TRUE(enabledIn("cmdRefresh"));
    }
    EXPECT_TRUE(promptTexts().isEmpty());
}

// A click that needs the order before the window has read it (here: never painted) reads it
// first: a new paper goes after the last one.
TEST_F(PaperEditorTest, AnAddBeforeTheOrderIsInReadsItFirst) {
    addPaper("P1", "一套试卷名称", "abc", 1);
    addPaper("P2", "一套试卷名称", "abc", 2);
    KvoMain::EditPaperId = "P2";
    FrmShiJuanEdit editor;
    ASSERT_FALSE(editor.BackgroundIdle());
    ASSERT_EQ(editor.PaperCount(), 0);
    editor.findChild<QPushButton*>("cmdAdd")->click();
    EXPECT_EQ(editor.PaperCount(), 2);
    EXPECT_TRUE(editor.Adding());
    EXPECT_EQ(editor.PaperPosition(), 3);
    EXPECT_EQ(editor.findChild<QLineEdit*>("txtFields(0)")->text(), "3");
    EXPECT_EQ(editor.findChild<QLineEdit*>("TextJiLu")->text(), "-1");
    EXPECT_TRUE(promptTexts().isEmpty());
}

// First, last, next and previous over the encrypted file's papers, after a paper was added in
// the window and after one was deleted (the window closes; the next opening reads the order
// as it is then).
TEST_F(PaperEditorTest, MovesWalkTheOrderAfterAnAddAndAfterADelete) {
    for (int i = 1; i <= 3; ++i) addPaper(QStringLiteral("P%1").arg(i), "一套试卷名称", "abc", i * 10);
    window();
    click("cmdAdd");
    typeName("新加的一套试卷");
    setField(0, "15");  // sorts between P1 and P2, shown at the end until the window opens again
    click("cmdUpdate");
    const QString added = field(1);
    EXPECT_EQ(window().PaperPosition(), 4);
    const auto walk = [this](std::initializer_list<const char*> moves) {
        QStringList seen;
        for (const char* move : moves) {
            click(QString::fromUtf8(move));
            seen << field(1) + "@" + text("TextJiLu");
        }
        return seen;
    };
    EXPECT_EQ(walk({"cmdFirst", "cmdNext", "cmdNext", "cmdNext", "cmdPrevious", "cmdLast"}),
              QStringList({"P1@1", "P2@2", "P3@3", added + "@4", "P3@3", added + "@4"}));
    EXPECT_FALSE(enabled("cmdNext"));
    EXPECT_EQ(text("LabJiLu"), "4 套");

    // Deleting P2: the window closes; opened again on P2, which is gone, it shows the last paper.
    click("cmdFirst");
    click("cmdNext");
    ASSERT_EQ(field(1), "P2");
    m_prompts->clear();
    click("cmdDelete");
    EXPECT_FALSE(window().isVisible());
    m_window.reset();
    KvoMain::EditPaperId = "P2";
    window();
    EXPECT_EQ(field(1), "P3");
    EXPECT_EQ(window().PaperPosition(), 3);
    EXPECT_EQ(text("LabJiLu"), "3 套");
    EXPECT_EQ(walk({"cmdFirst", "cmdNext", "cmdNext", "cmdPrevious", "cmdLast"}),
              QStringList({"P1@1", added + "@2", "P3@3", added + "@2", "P3@3"}));
}

// The editor opens on the counts stored, recounts every paper off the window's thread and fills
// the shown paper's counts in, leaving what the user has typed meanwhile.
TEST_F(PaperEditorTest, OpensOnTheStoredCountsAndFillsTheRecountIn) {
    addPaper("P1", "原来的名称啊", "abc", 1);
    addPaper("P2", "第二套卷名称", "abc", 2);
    addQuestions("P1", 3);
    run("UPDATE 总题库 SET 性质 = '14', 图片 = 'jpg' WHERE 发表号 = 'N0001'");
    addQuestion("Q2", "P2");
    openWindow<FrmShiJuanEdit>();  // shown, not painted yet: the recount starts once it is
    typeName("改动后的名称");
    ASSERT_TRUE(QTest::qWaitFor([this] { return window().BackgroundIdle(); }, 10000));
    EXPECT_EQ(field(10), "3");
    EXPECT_EQ(field(12), "2");  // 判断题数
    EXPECT_EQ(field(15), "1");  // 填空题数
    EXPECT_EQ(field(25), "1");  // 图片题数
    EXPECT_EQ(textBox(2)->Text(), "改动后的名称");
    EXPECT_EQ(cell("试卷库", "编号 = ?", {"P2"}, "总题数"), "1") << "every paper recounted";
    EXPECT_TRUE(promptTexts().isEmpty());
}

TEST_F(PaperEditorTest, RefreshShowsTheStoredValuesAgain) {
    addPaper("P1", "原来的名称啊");
    window();
    typeName("改动后的名称");
    setField(0, "77");
    click("cmdCancel");
    EXPECT_EQ(textBox(2)->Text(), "原来的名称啊");
    EXPECT_EQ(field(0), "0");
}

TEST_F(PaperEditorTest, SaveChecksNumberAndNameAndConvertsTheOrder) {
    addPaper("abcK1PD201", "一套试卷名称");
    window();
    typeName("  四个字符  ");
    click("cmdUpdate");
    EXPECT_EQ(promptTexts(), QStringList({"试卷名称至少需要输入五个字符！"}));
    EXPECT_EQ(scalar("SELECT 名称 FROM 试卷库").toString(), "一套试卷名称");
    const std::pair<QString, int> orders[] = {{"12.5", 12}, {"13.5", 14}, {"abc", 0}, {"", 0}, {"-7", -7}, {"8分", 8}};
    for (const auto& [typed, stored] : orders) {
        m_prompts->clear();
        typeName(" 五个字名称 ");
        setField(0, typed);
        click("cmdUpdate");
        EXPECT_EQ(promptTexts(), QStringList({"已经成功保存数据！"})) << typed.toStdString();
        EXPECT_EQ(scalar("SELECT 排序 FROM 试卷库").toInt(), stored) << typed.toStdString();
        EXPECT_EQ(scalar("SELECT 名称 FROM 试卷库").toString(), "五个字名称");
        EXPECT_EQ(field(0), QString::number(stored));
    }
    // Every save stamps today, also when nothing changed.
    run("UPDATE 试卷库 SET 修改日期 = '2020-01-01'");
    click("cmdCancel");
    click("cmdUpdate");
    EXPECT_EQ(scalar("SELECT 修改日期 FROM 试卷库").toString(), "2026-03-02");
    // A number shorter than eight characters cannot be saved.
    run("DELETE FROM 试卷库");
    addPaper("short", "一套试卷名称");
    m_window.reset();
    m_prompts->clear();
    window();
    click("cmdUpdate");
    EXPECT_EQ(promptTexts(), QStringList({"自动生成的试卷编号至少需要八个字符！"}));
}

TEST_F(PaperEditorTest, AFailedSaveSaysWhyAndKeepsTheNewPaperOpen) {
    failOn("INSERT", "试卷库", {.message = "磁盘已满"});
    window();
    const QString number = field(1);
    typeName("要保存的试卷");
    click("cmdUpdate");
    ASSERT_EQ(m_prompts->count(), 1);
    EXPECT_TRUE(promptTexts()[0].startsWith("存储当前试卷数据时，出现未知错误！"));
    EXPECT_TRUE(promptTexts()[0].contains("磁盘已满")) << promptTexts()[0].toStdString();
    EXPECT_TRUE(window().isVisible());
    EXPECT_TRUE(window().Adding());
    EXPECT_EQ(textBox(2)->Text(), "要保存的试卷");
    EXPECT_EQ(field(1), number);
    // Once the cause is gone the same paper is saved.
    dropFailures();
    m_prompts->clear();
    click("cmdUpdate");
    EXPECT_EQ(promptTexts(), QStringList({"已经成功保存数据！"}));
    EXPECT_EQ(scalar("SELECT 编号 FROM 试卷库").toString(), number);

    // A value out of its column's range, and a box that holds no date.
    m_prompts->clear();
    setField(19, "300");
    click("cmdUpdate");
    ASSERT_EQ(m_prompts->count(), 1);
    EXPECT_TRUE(promptTexts()[0].startsWith("存储当前试卷数据时，出现未知错误！"));
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(field(19), "300");
    click("cmdCancel");
    setField(26, "2026-02-30");
    click("cmdUpdate");
    EXPECT_EQ(m_prompts->count(), 2);
    EXPECT_EQ(scalar("SELECT 新建日期 FROM 试卷库").toString(), "2026-03-02");
}

// A save or a delete that the database refuses: the window's own text first, then the reason,
// SQLite's words for a known cause in Chinese and any other reason as it stands.
TEST_F(PaperEditorTest, AFailedSaveOrDeleteGivesAKnownReasonInChinese) {
    using FailureText::Kind;
    const QString saveLead = QStringLiteral("存储当前试卷数据时，出现未知错误！\r\n");
    const QString deleteLead = QStringLiteral("删除当前试卷时出现错误，请将详细情况通知管理员！\r\n");
    struct Case {
        const char* button;
        const char* refuse;  // the trigger's event on 试卷库, or nullptr for a file that cannot be written
        const char* message;
        QString said;
        bool folder = false;  // nullptr: the program folder cannot be written, not the file
    };
    const Case cases[] = {
        {"cmdUpdate", "UPDATE", "database or disk is full", saveLead + FailureText::KnownReason(Kind::DiskFull)},
        {"cmdUpdate", nullptr, nullptr, saveLead + FailureText::KnownReason(Kind::Permission)},
        {"cmdUpdate", "UPDATE", "磁盘已满", saveLead + QStringLiteral("磁盘已满")},
        {"cmdDelete", "DELETE", "database is locked", deleteLead + FailureText::KnownReason(Kind::LockTimeout)},
        {"cmdDelete", nullptr, nullptr, deleteLead + FailureText::KnownReason(Kind::Permission)},
        // SQLite cannot make the file it writes beside the database ("unable to open database file").
        {"cmdUpdate", nullptr, nullptr, saveLead + FailureText::KnownReason(Kind::CannotOpen), true},
        {"cmdDelete", nullptr, nullptr, deleteLead + FailureText::KnownReason(Kind::CannotOpen), true},
    };
    addPaper("PAPER001");
    addQuestion("Q1", "PAPER001");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + (c.message ? c.message : "read-only file"));
        std::unique_ptr<ReadOnlyFolder> readOnly;
        if (c.refuse) {
            failOn(QString::fromUtf8(c.refuse), "试卷库", {.message = QString::fromUtf8(c.message)});
        } else {
            readOnly = std::make_unique<ReadOnlyFolder>(c.folder ? m_folder.path() : m_folder.databaseFile());
            if (!readOnly->ok()) GTEST_SKIP() << "this machine cannot make a file read-only";
        }
        window();
        m_prompts->clear();
        click(QString::fromUtf8(c.button));
        EXPECT_EQ(promptTexts().value(promptTexts().size() - 1), c.said);
        m_window.reset();
        readOnly.reset();
        dropFailures();
        EXPECT_EQ(scalar("SELECT count(*) FROM 试卷库").toInt(), 1);
        EXPECT_EQ(scalar("SELECT count(*) FROM 总题库").toInt(), 1);
    }
}

TEST_F(PaperEditorTest, EachSaveWritesThePaperShownAndOnlyItsOwnRefusal) {
    // Two papers whose stored level is beyond its column, then one that saves: moving on (the
    // level box showing the same text or another) leaves neither a refusal nor a value of the
    // paper before it.
    addPaper("PAPER001", "一套试卷名称", "abc", 1);
    addPaper("PAPER002", "一套试卷名称", "abc", 2);
    addPaper("PAPER003", "一套试卷名称", "abc", 3);
    run("UPDATE 试卷库 SET 信誉度 = 300 WHERE 编号 <> 'PAPER003'");
    run("UPDATE 试卷库 SET 审核员 = '审核甲', 审核日期 = '2024-02-03', 父关联 = '上级', 虚拟金 = 7, 修改否 = 1,"
        " 新建日期 = '2025-05-06', 上传数 = 2 WHERE 编号 = 'PAPER003'");
    const QString refused = QStringLiteral("存储当前试卷数据时，出现未知错误！\r\n信誉度 300 超出范围");
    window();
    const std::pair<const char*, QString> steps[] = {
        {nullptr, refused}, {"cmdNext", refused}, {"cmdNext", "已经成功保存数据！"}, {"cmdFirst", refused}};
    for (const auto& [move, said] : steps) {
        m_prompts->clear();
        if (move) click(QString::fromUtf8(move));
        click("cmdUpdate");
        EXPECT_EQ(promptTexts(), QStringList{said}) << field(1).toStdString();
    }
    const db::Rows r = rows(
        "SELECT 信誉度, 审核员, 审核日期, 父关联, 虚拟金, 修改否, 新建日期, 修改日期, 上传数 FROM 试卷库 ORDER BY 编号");
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0][0].toInt(), 300);
    EXPECT_EQ(r[0][7].toString(), "2026-01-02");
    EXPECT_EQ(r[2][0].toInt(), 5);
    EXPECT_EQ(r[2][1].toString(), "审核甲");
    EXPECT_EQ(r[2][2].toString(), "2024-02-03");
    EXPECT_EQ(r[2][3].toString(), "上级");
    EXPECT_EQ(r[2][4].toInt(), 7);
    EXPECT_EQ(r[2][5].toInt(), 1);
    EXPECT_EQ(r[2][6].toString(), "2025-05-06");
    EXPECT_EQ(r[2][7].toString(), "2026-03-02");
    EXPECT_EQ(r[2][8].toInt(), 2);
}

TEST_F(PaperEditorTest, AddedPaperGoesToTheEndAndClosingWhileAddingWritesNothing) {
    addPaper("P1", "一套试卷名称", "abc", 100);
    addPaper("P2", "一套试卷名称", "abc", 200);
    window();
    click("cmdAdd");
    EXPECT_EQ(window().PaperPosition(), 3);
    EXPECT_EQ(field(0), "3");
    typeName("新加的一套试卷");
    click("cmdUpdate");
    EXPECT_EQ(window().PaperPosition(), 3);
    EXPECT_EQ(text("LabJiLu"), "3 套");
    click("cmdFirst");
    click("cmdLast");
    EXPECT_EQ(textBox(2)->Text(), "新加的一套试卷");  // at the end, though its order is 3
    click("cmdAdd");
    typeName("不会保存的试卷");
    click("cmdClose");
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(scalar("SELECT count(*) FROM 试卷库").toInt(), 3);
}

TEST_F(PaperEditorTest, PickersShowNamesAndStoreTheFirstCodeOfAName) {
    addPaper("abcK1PD201");
    run("UPDATE 试卷库 SET 位置 = '0102', 阶段 = 'nope', 性质 = '2', 难度 = '5'");
    window();
    EXPECT_EQ(text("TextDrop1"), "天津市");
    EXPECT_EQ(text("TextDrop2"), "");
    EXPECT_EQ(text("TextDrop4"), "单选题(五选项)");
    auto* regions = control<QComboBox>("ComboDrop(1)");
    EXPECT_EQ(regions->itemText(0), "");
    EXPECT_EQ(regions->count(), KvoMain::RegionList.count + 1);
    EXPECT_EQ(control<QComboBox>("ComboDrop(2)")->count(), KvoMain::StageList.count);
    EXPECT_EQ(control<QComboBox>("ComboDrop(4)")->itemText(0), "");
    pick(1, "上海市");
    EXPECT_EQ(text("TextDrop1"), "上海市");
    EXPECT_EQ(field(4), "0103");
    pick(4, "");
    EXPECT_EQ(field(7), "");
    pick(3, "数学");
    click("cmdUpdate");
    EXPECT_EQ(promptTexts(), QStringList({"已经成功保存数据！"}));
    const db::Rows r = rows("SELECT 位置, 阶段, 类别, 性质, 难度 FROM 试卷库");
    EXPECT_EQ(QStringList(
                  {r[0][0].toString(), r[0][1].toString(), r[0][2].toString(), r[0][3].toString(), r[0][4].toString()}),
              QStringList({"0103", "", "0102", "", "5"}));
    // Two entries with one name: the first one's code.
    KvoMain::DifficultyList.名称[3] = KvoMain::DifficultyList.名称[2];
    m_window.reset();
    window();
    pick(5, KvoMain::DifficultyList.名称[2]);
    EXPECT_EQ(field(8), KvoMain::DifficultyList.编号[2]);
    KvoLocal::LoadAllClassificationLists();
}

TEST_F(PaperEditorTest, RightsFollowTheOwnerAndTheLevel) {
    addPaper("P1", "别人的试卷名称", "other");
    addPaper("P2", "自己的试卷名称", "ABC");
    const struct {
        QString id;
        int level;
        bool editOther, editOwn, normalise;
    } cases[] = {{"abc", 5, false, true, false},
                 {"abc", 8, true, true, true},
                 {KvoMain::SuperAdminId(), 1, true, false, true},
                 {"abc", 7, false, true, false}};
    for (const auto& c : cases) {
        m_window.reset();
        user(c.id, c.level);
        window();
        EXPECT_EQ(enabled("cmdUpdate"), c.editOther) << c.id.toStdString() << c.level;
        EXPECT_EQ(enabled("CommYouHua"), c.editOther);
        EXPECT_TRUE(enabled("cmdDelete"));
        EXPECT_TRUE(enabled("Com默认ID"));
        for (int i = 1; i <= 5; ++i) EXPECT_EQ(enabled(QStringLiteral("ComGuiYiHua(%1)").arg(i)), c.normalise);
        click("cmdNext");
        EXPECT_EQ(enabled("cmdUpdate"), c.editOwn || c.editOther);
    }
}

TEST_F(PaperEditorTest, DefaultPaperIsStoredForTheUserAndClosesTheWindow) {
    addPaper("P1");
    addPaper("P2", "第二套试卷名称", "abc", 1);
    window();
    click("cmdNext");
    click("Com默认ID");
    EXPECT_FALSE(window().isVisible());
    EXPECT_EQ(scalar("SELECT 试卷号 FROM 用户表 WHERE 用户号 = 'abc'").toString(), "P2");
    EXPECT_EQ(CurrentUser.试卷号, "P2");
    EXPECT_EQ(CurrentPaper.名称, "第二套试卷名称");
    EXPECT_TRUE(promptTexts().isEmpty());
    // A user without a row of its own.
    m_window.reset();
    user("nobody", 5);
    window();
    click("Com默认ID");
    EXPECT_EQ(promptTexts(), QStringList({"[设置当前试卷]时出错了，请联系程序员！"}));
    EXPECT_TRUE(window().isVisible());
    EXPECT_EQ(CurrentUser.试卷号, "P2");
}

TEST_F(PaperEditorTest, StandaloneItemsEnableTheHandOverForARegisteredUser) {
    addPaper("P1");
    window();
    EXPECT_FALSE(enabled("dcBut单机试题"));
    EXPECT_EQ(window().StandalonePaperCount(), 0);
    addQuestion("单机用户Q1", "P1", 0, "单机用户");
    m_window.reset();
    window();
    EXPECT_TRUE(enabled("dcBut单机试题"));
    EXPECT_EQ(window().StandaloneQuestionCount(), 1);
    m_window.reset();
    user(KvoMain::StandaloneUserId, 1);
    window();
    EXPECT_FALSE(enabled("dcBut单机试题"));
    EXPECT_EQ(window().StandaloneQuestionCount(), 0);
}

TEST_F(PaperEditorTest, PastingTheNameFromAClipboardOwnerThatQuitsKeepsTheNewPaper) {
    window();  // an empty table: the window opens adding a new paper
    RichTextBox* name = textBox(2);
    name->setText(QString());
    name->setFocus();
    // The owner answers one read and quits.
    auto* owner =
        new LeavingClipboardOwner({{"text/html", "<p>粘贴来的试卷名称</p>"}, {"text/plain", "粘贴来的试卷名称"}}, 1);
    QGuiApplication::clipboard()->setMimeData(owner);  // the clipboard owns it from here
    QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(name->Text(), "粘贴来的试卷名称");
    EXPECT_LE(owner->formatReads, 1);
    QGuiApplication::clipboard()->clear();
    click("cmdUpdate");
    EXPECT_EQ(scalar("SELECT 名称 FROM 试卷库").toString(), "粘贴来的试卷名称");
}
