// The settings window: the balance of the counts, the settings read with their limits and
// written back, the range statistics and the paper list, the modes, the displayed title and
// the reset of the answer counters.
#include "HeldPool.h"
#include "SetKSFixture.h"
#include "core/Background.h"
#include "core/KvoPaperStore.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <QSemaphore>
#include <QThreadPool>

using KvoMain::CurrentPaper;
using KvoMain::CurrentUser;

namespace setks {
namespace {

const QString kSettings = QStringLiteral("设置参数");
const QString kMockTest = QStringLiteral("模拟测试");
const QString kNoPaperTitle = QStringLiteral("* * * * * * * * * * 点击此处设置当前试卷\u3000\u3000\u3000");

TEST(BalanceTypeCounts, KeepsTheCountsSummingToTheSize) {
    using C = KvoMockDraw::TypeCounts;
    struct Case {
        const char* what;
        C before;
        int changed;
        C after;
    };
    const Case cases[] = {
        {"more multiple: single gives way", {100, 80, 30, 0, 0}, 2, {100, 70, 30, 0, 0}},
        {"less multiple: fill-in takes the rest", {100, 80, 10, 0, 0}, 2, {100, 80, 10, 10, 0}},
        {"single kept: multiple takes the rest", {100, 50, 20, 10, 5}, 1, {100, 50, 35, 10, 5}},
        {"worked: cut in order, single takes the rest", {100, 70, 20, 10, 15}, 4, {100, 70, 15, 0, 15}},
        {"smaller size", {50, 80, 20, 0, 0}, 0, {50, 50, 0, 0, 0}},
        {"multiple cut on loading", {100, 90, 20, 0, 0}, 0, {100, 90, 10, 0, 0}},
        {"single takes the rest on loading", {100, 50, 10, 0, 0}, 0, {100, 90, 10, 0, 0}},
        {"a count of the size", {100, 80, 20, 100, 0}, 3, {100, 0, 0, 100, 0}},
        {"a count above the size", {60, 10, 10, 10, 150}, 4, {60, 0, 0, 0, 60}},
        {"fill-in: worked takes the rest", {40, 20, 10, 5, 0}, 3, {40, 20, 10, 5, 5}},
        {"size below 5", {3, 80, 20, 0, 0}, 0, {100, 80, 20, 0, 0}},
        {"size above 120", {200, 80, 20, 0, 0}, 0, {120, 100, 20, 0, 0}},
        {"size 5 and 120 kept", {5, 5, 0, 0, 0}, 0, {5, 5, 0, 0, 0}},
        {"negative counts become 0", {100, 70, -5, 10, -1}, 0, {100, 90, 0, 10, 0}},
        {"an unknown change counts as the size", {100, 10, 20, 30, 0}, 9, {100, 50, 20, 30, 0}},
    };
    for (const Case& c : cases) {
        const C got = KvoMockDraw::BalanceTypeCounts(c.before, c.changed);
        EXPECT_EQ(got, c.after) << c.what << ": got " << got.考题数 << "/" << got.单选题数 << "/" << got.多选题数 << "/"
                                << got.填空题数 << "/" << got.解答题数;
    }
}

class FrmSetKSTest : public SetKSFixture {};

TEST_F(FrmSetKSTest, LoadingLimitsAndBalancesWhatIsStored) {
    struct Case {
        const char* stored;
        QList<std::pair<QString, QString>> shown;
        QStringList codes = {};  // 位置, 阶段, 类别 as the window holds them, when given
    };
    const Case cases[] = {
        {"考题数 = 3", {{"TextTiShu(0)", "100 道"}}},
        {"考题数 = 200", {{"TextTiShu(0)", "120 道"}, {"TextTiShu(1)", "100 道"}, {"TextTiShu(2)", "20 道"}}},
        {"考题数 = NULL", {{"TextTiShu(0)", "100 道"}}},
        {"考题数 = -1", {{"TextTiShu(0)", "100 道"}}},
        {"考题数 = 50", {{"TextTiShu(0)", "50 道"}, {"TextTiShu(1)", "50 道"}, {"TextTiShu(2)", "0 道"}}},
        {"考试分钟 = 0", {{"TextFen(0)", "90 分钟"}}},
        {"考试分钟 = 300", {{"TextFen(0)", "240 分钟"}}},
        {"考试分钟 = 5", {{"TextFen(0)", "5 分钟"}}},
        {"考试分钟 = NULL", {{"TextFen(0)", "90 分钟"}}},
        {"单选题数 = 90, 多选题数 = 20", {{"TextTiShu(1)", "90 道"}, {"TextTiShu(2)", "10 道"}}},
        {"单选题数 = 50, 多选题数 = 10", {{"TextTiShu(1)", "90 道"}, {"TextTiShu(2)", "10 道"}}},
        {"单选题数 = NULL, 多选题数 = NULL, 填空题数 = NULL, 解答题数 = NULL",
         {{"TextTiShu(1)", "80 道"}, {"TextTiShu(2)", "20 道"}, {"TextTiShu(3)", "0 道"}, {"TextTiShu(4)", "0 道"}}},
        {"单选题数 = 70, 多选题数 = -5, 填空题数 = 10",
         {{"TextTiShu(1)", "90 道"}, {"TextTiShu(2)", "0 道"}, {"TextTiShu(3)", "10 道"}}},
        {"单选得分 = 0, 多选得分 = 1.5, 填空得分 = NULL, 解答得分 = 12",
         {{"TextFen(1)", "0 分"}, {"TextFen(2)", "1.5 分"}, {"TextFen(3)", "2 分"}, {"TextFen(4)", "12 分"}}},
        {"多选得分 = 2, 得分选项 = 3", {{"TextFen(5)", "2.0 分"}}},
        {"得分选项 = NULL", {{"TextFen(5)", "0.5 分"}}},
        {"得分选项 = 0.3", {{"TextFen(5)", "0.3 分"}}},
        {"得分来源 = NULL", {{"OptionF1", "on"}, {"OptionF2", "off"}, {"OptionF3", "off"}}},
        {"得分来源 = 2, 单选得分 = 7, 解答得分 = 9",
         {{"OptionF2", "on"}, {"TextFen(1)", "1 分"}, {"TextFen(2)", "2 分"}, {"TextFen(4)", "5 分"}}},
        {"得分来源 = 7", {{"OptionF3", "on"}, {"OptionF1", "off"}}},
        {"位置 = '0101', 阶段 = '02', 类别 = '不在表中'",
         {{"TextDrop1", "北京市"}, {"TextDrop2", "小学"}, {"TextDrop3", ""}},
         {"0101", "02", "不在表中"}},
    };
    const QString reset = QStringLiteral(
        "位置 = '', 阶段 = '', 类别 = '', 考题数 = 100, 考试分钟 = 90, 单选题数 = 80, 多选题数 = 20, 填空题数 = 0,"
        " 解答题数 = 0, 单选得分 = 1, 多选得分 = 2, 填空得分 = 2, 解答得分 = 5, 得分来源 = 1, 得分选项 = 0.5");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        setUser(reset);
        setUser(QString::fromUtf8(c.stored));
        open(kSettings);
        for (const auto& [name, text] : c.shown) EXPECT_EQ(shown(name), text) << name.toStdString();
        if (!c.codes.isEmpty()) {
            EXPECT_EQ(heldCodes(), c.codes);
        }
        EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    }
}

TEST_F(FrmSetKSTest, SaveAndCloseWritesEverySettingAndAWindowReadsItBack) {
    open(kSettings);
    pick("ComboDrop(1)", "北京市");
    pick("ComboDrop(2)", "小学");
    pick("ComboDrop(3)", "数学");
    pick("DropTiShu(0)", "60 道");  // single 80 becomes 60, multiple 0
    pick("DropTiShu(2)", "15 道");  // single 45
    pick("DropTiShu(4)", "5 道");   // multiple cut to 10, single takes the rest: 45
    pick("DropFen(0)", "45 分钟");
    pick("DropFen(1)", "1.5 分");
    pick("DropFen(2)", "3 分");
    pick("DropFen(3)", "0.5 分");
    pick("DropFen(4)", "10 分");
    pick("DropFen(5)", "1.5 分");
    click("dcBut保存");

    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
    EXPECT_EQ(window().result(), QDialog::Accepted);
    EXPECT_FALSE(window().isVisible());
    EXPECT_TRUE(KvoMain::OpenMode.isEmpty());
    const QStringList columns = {"位置",     "阶段",     "类别",     "考题数",   "考试分钟", "判断题数",
                                 "单选题数", "多选题数", "填空题数", "解答题数", "判断得分", "单选得分",
                                 "多选得分", "填空得分", "解答得分", "得分来源", "得分选项"};
    QStringList stored;
    for (const QString& c : columns) stored << user(c);
    EXPECT_EQ(stored, QStringList({"0101", "02", "0102", "60", "45", "0", "45", "10", "0", "5", "1", "1.5", "3", "0.5",
                                   "10", "1", "1.5"}));
    // The user is read again after the save.
    EXPECT_EQ(CurrentUser.阶段, "02");
    EXPECT_EQ(CurrentUser.考题数, 60);

    open(kSettings);
    const QStringList boxes = {"TextDrop1",    "TextDrop2",    "TextDrop3",    "TextTiShu(0)", "TextTiShu(1)",
                               "TextTiShu(2)", "TextTiShu(3)", "TextTiShu(4)", "TextFen(0)",   "TextFen(1)",
                               "TextFen(2)",   "TextFen(3)",   "TextFen(4)",   "TextFen(5)",   "OptionF1"};
    QStringList shownAgain;
    for (const QString& b : boxes) shownAgain << shown(b);
    EXPECT_EQ(shownAgain, QStringList({"北京市", "小学", "数学", "60 道", "45 道", "10 道", "0 道", "5 道", "45 分钟",
                                       "1.5 分", "3 分", "0.5 分", "10 分", "1.5 分", "on"}));

    // The bank's own scores: the four boxes (and their columns) become 1, 2, 2 and 5.
    click("LabelF3");
    click("dcBut保存");
    EXPECT_EQ(QStringList({user("得分来源"), user("单选得分"), user("多选得分"), user("填空得分"), user("解答得分")}),
              QStringList({"3", "1", "2", "2", "5"}));
    open(kSettings);
    EXPECT_EQ(shown("OptionF3"), "on");
}

// The range pickers write their codes into the settings the window holds, not into the user's
// row: closing without a save, in either mode and either way, stores nothing and leaves the
// study range as it was; a save stores the picks, and a code no list knows as it was read; a
// window opened again shows the names of the stored codes.
TEST_F(FrmSetKSTest, PickedRangeCodesAreStoredOnlyBySaving) {
    setUser("位置 = '0101', 阶段 = '02', 类别 = '不在表中'");
    const QStringList stored = {"0101", "02", "不在表中"};
    const QStringList storedNames = {"北京市", "小学", ""};
    const QStringList picked = {"0102", "", "不在表中"};
    const QStringList pickedNames = {"天津市", "", ""};
    const auto pickRange = [this] {
        pick("ComboDrop(1)", "天津市");
        pick("ComboDrop(2)", "");
    };

    const struct {
        QString mode;
        bool escape;  // else the close box
    } closings[] = {{kSettings, true}, {kSettings, false}, {kMockTest, true}, {kMockTest, false}};
    for (const auto& c : closings) {
        SCOPED_TRACE(c.mode.toStdString() + (c.escape ? " escape" : " close box"));
        open(c.mode);
        EXPECT_EQ(shownRangeNames(), storedNames);
        EXPECT_EQ(heldCodes(), stored);
        pickRange();
        EXPECT_EQ(shownRangeNames(), pickedNames);
        EXPECT_EQ(heldCodes(), picked);
        if (c.escape)
            QTest::keyClick(&window(), Qt::Key_Escape);
        else
            window().close();
        EXPECT_FALSE(window().isVisible());
        EXPECT_EQ(window().result(), QDialog::Rejected);
        EXPECT_EQ(storedCodes(), stored);
        EXPECT_EQ(QStringList({CurrentUser.位置, CurrentUser.阶段, CurrentUser.类别}), stored);
    }

    open(kSettings);
    pickRange();
    click("dcBut保存");
    EXPECT_EQ(window().result(), QDialog::Accepted);
    EXPECT_EQ(storedCodes(), picked);
    EXPECT_EQ(QStringList({CurrentUser.位置, CurrentUser.阶段, CurrentUser.类别}), picked);

    open(kSettings);
    EXPECT_EQ(shownRangeNames(), pickedNames);
    EXPECT_EQ(heldCodes(), picked);
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
}

TEST_F(FrmSetKSTest, AFailedSaveKeepsTheWindowOpenAndSaysSo) {
    open(kSettings);
    pick("DropTiShu(0)", "30 道");
    failOn("UPDATE", "用户表");
    click("dcBut保存");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith("存储用户的基本信息时，出现异常！")) << messages()[0].toStdString();
    EXPECT_TRUE(messages()[0].contains("窗口保持打开")) << messages()[0].toStdString();
    EXPECT_EQ(m_prompts->last().title, "出错了：");
    EXPECT_TRUE(window().isVisible());
    EXPECT_NE(window().result(), QDialog::Accepted);
    EXPECT_EQ(user("考题数"), "100");
    EXPECT_EQ(KvoMain::OpenMode, kSettings);
}

TEST_F(FrmSetKSTest, PicksKeepCountsAndScoresConsistent) {
    open(kSettings);
    pick("DropTiShu(3)", "120 道");  // at or above the size: all of it, the others 0
    EXPECT_EQ(QStringList({shown("TextTiShu(0)"), shown("TextTiShu(1)"), shown("TextTiShu(2)"), shown("TextTiShu(3)"),
                           shown("TextTiShu(4)")}),
              QStringList({"100 道", "0 道", "0 道", "100 道", "0 道"}));

    pick("DropFen(5)", "1.5 分");
    pick("DropFen(2)", "1 分");  // the score per right option is not above the multiple-choice score
    EXPECT_EQ(shown("TextFen(5)"), "1.0 分");
    pick("DropFen(5)", "6.0 分");
    EXPECT_EQ(shown("TextFen(5)"), "1.0 分");

    pick("DropFen(1)", "3 分");
    click("OptionF2");
    EXPECT_EQ(QStringList({shown("TextFen(1)"), shown("TextFen(2)"), shown("TextFen(3)"), shown("TextFen(4)")}),
              QStringList({"1 分", "2 分", "2 分", "5 分"}));
    for (int i = 1; i <= 4; ++i) EXPECT_FALSE(control("DropFen(" + QString::number(i) + ")")->isVisible());
    click("LabelF1");  // the label selects its option
    EXPECT_EQ(shown("OptionF1"), "on");
    for (int i = 1; i <= 4; ++i) EXPECT_TRUE(control("DropFen(" + QString::number(i) + ")")->isVisible());
    EXPECT_EQ(shown("TextFen(1)"), "1 分");  // the page shows the fixed scores until others are picked
}

// The window opens without recounting the papers on its thread: the recount of every paper
// runs on the pool once the window has loaded, here held by another connection's write lock
// until the window is open, and its counts land afterwards.
TEST_F(FrmSetKSTest, OpensWithoutWaitingForThePapersRecountWhichLandsAfterwards) {
    addPaper("P1", "北京数学", "0101", "02", "0102");
    addQuestion({.发表号 = "a1", .试卷号 = "P1", .位置 = "0101", .阶段 = "02", .类别 = "0102"});
    addQuestion({.发表号 = "a2", .试卷号 = "P1", .位置 = "0101", .阶段 = "02", .类别 = "0102"});
    run("UPDATE 试卷库 SET 总题数 = 99 WHERE 编号 = 'P1'");
    run("BEGIN IMMEDIATE");
    open(kSettings);
    EXPECT_TRUE(window().RecountPending());
    EXPECT_EQ(shown("LabelLx04"), "2 道试题");  // what the window shows counts the questions
    run("COMMIT");
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window().RecountPending(); }, 30000));
    EXPECT_EQ(scalar("SELECT 总题数 FROM 试卷库 WHERE 编号 = 'P1'").toInt(), 2) << "every paper recounted";
    EXPECT_EQ(prompts().count(), 0);
}

// The window's writes go on while its recount of every paper runs, here held after its first
// batch (one paper a batch): the current paper chosen (the window recounts it, with a question
// that came to it after the recount's batch), the title renamed and the answer counters reset
// each complete without stopping the recount, which then counts the papers after it.
TEST_F(FrmSetKSTest, TheWindowsWritesGoOnBesideThePapersRecountWhichCountsEveryPaper) {
    addPaper("P1", "北京数学");
    addPaper("P2", "天津语文");
    addPaper("P3", "学前");
    for (const char* q : {"a1:P1", "a2:P1", "b1:P2", "c1:P3", "c2:P3", "c3:P3"}) {
        const QStringList parts = QString::fromUtf8(q).split(':');
        addQuestion({.发表号 = parts[0], .试卷号 = parts[1], .答题数 = 4});
    }
    run("UPDATE 试卷库 SET 总题数 = 99");
    auto total = [this](const QString& paper) {
        return scalar("SELECT 总题数 FROM 试卷库 WHERE 编号 = ?", {paper}).toInt();
    };
    struct Gates {
        QSemaphore reached, go;
    };
    // The semaphores outlive the test: the recount's thread may still be inside tryAcquire.
    const auto gates = std::make_shared<Gates>();
    const auto restore = qScopeGuard([gates] {
        gates->go.release(1000);
        KvoPaperStore::SetRecountSteps(0, {});
    });
    KvoPaperStore::SetRecountSteps(1, [gates](KvoPaperStore::RecountStep step) {
        if (step != KvoPaperStore::RecountStep::Written) return;
        gates->reached.release();
        gates->go.tryAcquire(1, 60000);  // the bound only guards a hang
    });
    open(kSettings);
    ASSERT_TRUE(QTest::qWaitFor([&] { return gates->reached.available() > 0; }, 30000));
    EXPECT_EQ(total("P1"), 2);
    EXPECT_EQ(total("P2"), 99);

    addQuestion({.发表号 = "a3", .试卷号 = "P1"});
    click("LabTop3");
    auto* list = control<QListWidget>("ListTop");
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->count() > 0; }, 30000));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
    EXPECT_EQ(CurrentUser.试卷号, "P1");
    EXPECT_EQ(shown("LabelLx04"), "3 道");
    control<QLineEdit>("txtSoftName")->setText("新的标题名称");
    click("ComBut改名");
    m_prompts->answer(Prompts::Answer::Yes);
    click("dcBut初始化");
    const QStringList told = messages();
    ASSERT_EQ(told.size(), 3) << told.join("|").toStdString();
    EXPECT_EQ(told[0], "已成功设置【软件标题名】，可退出软件再启动后查看显示效果！");
    EXPECT_TRUE(told[1].startsWith("要{初始化答题信息}吗？")) << told[1].toStdString();
    EXPECT_EQ(told[2], "已完成【初始化答题信息】，已将答题数、答对数重置为零！");
    EXPECT_EQ(scalar("SELECT 软件显示 FROM 版本表").toString(), "新的标题名称");
    EXPECT_EQ(scalar("SELECT sum(答题数) FROM 总题库").toInt(), 0);
    EXPECT_TRUE(window().RecountPending()) << "the recount goes on";

    gates->go.release(1000);
    ASSERT_TRUE(QTest::qWaitFor([this] { return !window().RecountPending(); }, 30000));
    EXPECT_EQ(QList<int>({total("P1"), total("P2"), total("P3")}), QList<int>({3, 1, 3}));
}

TEST_F(FrmSetKSTest, RangeStatisticsCountTheRangeOrShowTheCurrentPaper) {
    addPaper("P1", "北京数学", "0101", "02", "0102");
    addPaper("P2", "天津语文", "0102", "02", "0101");
    addPaper("P3", "学前", "", "01", "");
    const Question qs[] = {
        {.发表号 = "a1", .试卷号 = "P1", .位置 = "0101", .阶段 = "02", .类别 = "0102", .图片 = "jpg"},
        {.发表号 = "a2", .试卷号 = "P1", .位置 = "0101", .阶段 = "02", .类别 = "0102"},
        {.发表号 = "a3", .试卷号 = "P1", .位置 = "0101", .阶段 = "0201", .类别 = "0102", .图片2 = "png"},
        {.发表号 = "b1", .试卷号 = "P2", .位置 = "0102", .阶段 = "02", .类别 = "0101", .图片 = " "},
        {.发表号 = "b2", .试卷号 = "P2", .位置 = "0102", .阶段 = "02", .类别 = "0101", .图片 = "gif"},
        {.发表号 = "c1", .试卷号 = "P3", .阶段 = "01"},
    };
    for (const Question& q : qs) addQuestion(q);

    {
        HeldPool pool;  // the count waits for a thread until the window is open
        open(kSettings);
        EXPECT_FALSE(window().BackgroundIdle()) << "the window opens before the range is counted";
    }
    // No paper and no codes: everything.
    EXPECT_EQ(shown("LabTop3"), kNoPaperTitle);
    auto stats = [this] { return QStringList({shown("LabelLx02"), shown("LabelLx04"), shown("LabelLx06")}); };
    EXPECT_EQ(stats(), QStringList({"3 个试卷", "6 道试题", "3 个图片"}));
    struct Step {
        const char* list;
        const char* name;
        QStringList expected;
    };
    const Step steps[] = {
        {"ComboDrop(1)", "北京市", {"1 个试卷", "3 道试题", "2 个图片"}},
        {"ComboDrop(1)", "全国", {"2 个试卷", "5 道试题", "3 个图片"}},  // codes are prefixes
        {"ComboDrop(3)", "数学", {"1 个试卷", "3 道试题", "2 个图片"}},
        {"ComboDrop(2)", "一年级", {"0 个试卷", "1 道试题", "1 个图片"}},
        {"ComboDrop(1)", "", {"0 个试卷", "1 道试题", "1 个图片"}},
        {"ComboDrop(2)", "", {"1 个试卷", "3 道试题", "2 个图片"}},
        {"ComboDrop(3)", "", {"3 个试卷", "6 道试题", "3 个图片"}},
    };
    for (const Step& s : steps) {
        pick(s.list, QString::fromUtf8(s.name));
        EXPECT_EQ(stats(), s.expected) << s.list << " " << s.name;
    }
    EXPECT_EQ(heldCodes().value(0), "");

    // The paper list: a line of dashes, then each paper's count and name.
    click("LabTop3");
    auto* list = control<QListWidget>("ListTop");
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->count(), 0) << "the list opens before its papers are read";
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->count() > 0; }, 30000));
    QStringList items;
    for (int i = 0; i < list->count(); ++i) items << list->item(i)->text();
    EXPECT_EQ(items, QStringList({QString(" -").repeated(20), "003道 - 北京数学", "002道 - 天津语文", "001道 - 学前"}));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(1)).center());
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(user("试卷号"), "P1");
    EXPECT_EQ(CurrentUser.试卷号, "P1");
    EXPECT_EQ(shown("LabTop3"), "北京数学");
    EXPECT_EQ(stats(), QStringList({"数学", "3 道", "2 个"}));
    // A range code does not count while a paper is current.
    pick("ComboDrop(1)", "天津市");
    EXPECT_EQ(stats(), QStringList({"数学", "3 道", "2 个"}));

    // The first line removes the current paper and brings the range back.
    click("LabTop1");
    ASSERT_TRUE(list->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->count() > 0; }, 30000));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(list->item(0)).center());
    EXPECT_EQ(user("试卷号"), "");
    EXPECT_TRUE(CurrentUser.试卷号.isEmpty());
    EXPECT_EQ(shown("LabTop3"), kNoPaperTitle);
    EXPECT_EQ(stats(), QStringList({"1 个试卷", "2 道试题", "1 个图片"}));  // 天津市: a blank picture name is none

    // A click on the window hides the list.
    click("LabBiaoTi");
    ASSERT_TRUE(list->isVisible());
    QTest::mouseClick(&window(), Qt::LeftButton, Qt::NoModifier, QPoint(5, window().height() / 2));
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
}

// The range is counted on the thread pool: a count that fails is told when its answer comes,
// and the figures stay empty.
TEST_F(FrmSetKSTest, ARangeThatCannotBeCountedIsToldWhenItsCountComesBack) {
    addPaper("P1", "北京数学");
    run("ALTER TABLE 试卷库 RENAME TO 旧试卷库");
    open(kSettings);
    EXPECT_EQ(QStringList({shown("LabelLx02"), shown("LabelLx04"), shown("LabelLx06")}), QStringList({"", "", ""}));
    EXPECT_EQ(messages(), QStringList{"读取试卷的名称、题数、图片数等信息时，出现异常！"});
    run("ALTER TABLE 旧试卷库 RENAME TO 试卷库");
}

TEST_F(FrmSetKSTest, EachPaperHeadingShowsAndHidesTheListInTurn) {
    addPaper("P1", "北京数学");
    open(kSettings);
    auto* list = control<QListWidget>("ListTop");
    ASSERT_NE(list, nullptr);
    for (const char* heading : {"LabBiaoTi", "LabTop1", "LabTop2", "LabTop3"}) {
        SCOPED_TRACE(heading);
        click(heading);
        EXPECT_TRUE(list->isVisible());
        // A second click on a heading hides the list again; it is not read and shown anew.
        click(heading);
        EXPECT_FALSE(list->isVisible());
    }
    // The papers of every opening above come back after it: only the last opening's are shown.
    click("LabTop3");
    Background::Pool().waitForDone();
    ASSERT_TRUE(QTest::qWaitFor([list] { return list->count() > 0; }, 30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(list->count(), 2);
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
}

TEST_F(FrmSetKSTest, TheModeChoosesTheButtonsAndTheVisibleRows) {
    struct Case {
        QString mode;
        bool oldTest;
        bool saveShown, continueShown, createShown, bottomRowShown;
    };
    const Case cases[] = {
        {kSettings, true, true, false, false, true},
        {kMockTest, false, false, false, true, false},
        {kMockTest, true, false, true, true, false},
        {"其它", true, false, true, true, false},  // any other text is the mock-test mode
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode.toStdString() + (c.oldTest ? " with a test" : " without a test"));
        run("DELETE FROM 考题库");
        if (c.oldTest) run("INSERT INTO 考题库 (考类, 考试人, 发表号, 性质) VALUES ('无', '单机用户', 'q', '1')");
        FrmSetKS& w = open(c.mode);
        EXPECT_EQ(w.settingsMode(), c.mode == kSettings);
        EXPECT_EQ(control("dcBut保存")->isVisible(), c.saveShown);
        EXPECT_EQ(control("dcBut旧测试")->isVisible(), c.continueShown);
        EXPECT_EQ(control("dcBut新模拟")->isVisible(), c.createShown);
        for (const char* name : {"txtSoftName", "ComBut改名", "dcBut初始化"}) {
            EXPECT_EQ(control(name)->isVisible(), c.bottomRowShown) << name;
            // In the mock-test mode the row lies below the window.
            if (!c.bottomRowShown) {
                EXPECT_GE(control(name)->y(), w.height()) << name;
            }
        }
        EXPECT_EQ(w.width(), 794);
    }
    // Unloading clears the mode, however the window closes.
    window().close();
    EXPECT_TRUE(KvoMain::OpenMode.isEmpty());
}

TEST_F(FrmSetKSTest, RenamingTheTitleChecksItsLengthAndOffersTheWayBack) {
    const QString defaultTitle = QStringLiteral("Zorvik综合培训系统");
    auto stored = [this] { return scalar("SELECT 软件显示 FROM 版本表").toString(); };
    open(kSettings);
    EXPECT_EQ(shown("ComBut改名"), "将软件名称改为[左侧文本框中的文字]");

    struct Case {
        QString typed;
        bool accepted;
    };
    const Case cases[] = {{"三个字", false},
                          {"  四个字符  ", true},
                          {"十二个字的一个很长的标题", true},
                          {"十三个字的一个很长很长的标题", false},
                          {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        ASSERT_TRUE(KvoBanBen::SaveDisplayTitle(defaultTitle));
        open(kSettings);
        control<QLineEdit>("txtSoftName")->setText(c.typed);
        click("ComBut改名");
        ASSERT_EQ(messages().size(), 1);
        if (c.accepted) {
            EXPECT_EQ(messages()[0], "已成功设置【软件标题名】，可退出软件再启动后查看显示效果！");
            EXPECT_EQ(stored(), c.typed.trimmed());
            EXPECT_EQ(KvoBanBen::VersionRecord.软件显示, c.typed.trimmed());
            EXPECT_EQ(shown("ComBut改名"), "将软件名称改回《Zorvik综合培训系统》");
        } else {
            EXPECT_EQ(messages()[0], "修改【软件标题名】，要求{文本框}中的文本长度必须在 4-12 之间！");
            EXPECT_EQ(stored(), defaultTitle);
        }
    }

    // A changed title shows in the box; the button offers the default back, after a question.
    ASSERT_TRUE(KvoBanBen::SaveDisplayTitle("十二个字的一个很长的标题"));
    open(kSettings);
    EXPECT_EQ(shown("txtSoftName"), "十二个字的一个很长的标题");
    EXPECT_EQ(shown("ComBut改名"), "将软件名称改为《Zorvik综合培训系统》");
    m_prompts->answer(Prompts::Answer::No);
    click("ComBut改名");
    EXPECT_EQ(messages().size(), 1);  // the question only
    EXPECT_EQ(m_prompts->last().title, "更改软件的标题名称");
    EXPECT_EQ(stored(), "十二个字的一个很长的标题");
    click("ComBut改名");
    EXPECT_EQ(messages().size(), 3);
    EXPECT_EQ(messages().last(), "已成功设置【软件标题名】，可退出软件再启动后查看显示效果！");
    EXPECT_EQ(stored(), defaultTitle);
    EXPECT_EQ(shown("ComBut改名"), "将软件名称改为[左侧文本框中的文字]");

    // A title that cannot be written is told as such, never as a success.
    failOn("UPDATE", "版本表");
    control<QLineEdit>("txtSoftName")->setText("新的标题名称");
    click("ComBut改名");
    EXPECT_EQ(messages().last(), "程序代码或数据库出现错误，无法修改【软件标题名】！");
    EXPECT_EQ(messages().size(), 4);
    EXPECT_EQ(stored(), defaultTitle);
}

TEST_F(FrmSetKSTest, ResettingTheCountersTellsWhatHappened) {
    const QString success = QStringLiteral("已完成【初始化答题信息】，已将答题数、答对数重置为零！");
    struct Case {
        const char* what;
        bool questions;
        bool fail;
        Prompts::Answer answer;
        QString told;  // the message after the question; empty: none
        QString countersAfter;
    };
    const Case cases[] = {
        {"reset", true, false, Prompts::Answer::Yes, success, "0,0|0,0"},
        {"declined", true, false, Prompts::Answer::No, "", "5,3|2,<null>"},
        {"failed", true, true, Prompts::Answer::Yes, "初始化答题信息时出现异常，答题数、答对数没有重置！",
         "5,3|2,<null>"},
        {"empty bank", false, false, Prompts::Answer::Yes, "本机题库中没有试题，无须重置答题数、答对数。", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run("DELETE FROM 总题库");
        dropFailures();
        if (c.questions) {
            addQuestion({.发表号 = "q1", .答题数 = 5, .答对数 = 3});
            addQuestion({.发表号 = "q2", .答题数 = 2});
        }
        open(kSettings);
        if (c.fail) failOn("UPDATE", "总题库");
        m_prompts->answer(c.answer);
        click("dcBut初始化");
        const QStringList told = messages();
        ASSERT_GE(told.size(), 1);
        EXPECT_TRUE(told[0].startsWith("要{初始化答题信息}吗？---即清空[难点学习]记录。"));
        EXPECT_EQ(told.size() > 1 ? told[1] : QString(), c.told);
        EXPECT_EQ(column("SELECT coalesce(答题数, '<null>') || ',' || coalesce(答对数, '<null>') FROM 总题库"
                         " ORDER BY 发表号")
                      .join("|"),
                  c.countersAfter);
    }
}

}  // namespace
}  // namespace setks
