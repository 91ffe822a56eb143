// Creating and continuing a mock test from the settings window: the counts per type group, the
// points by score source, the study range, one transaction that leaves the previous test as it
// was on any failure, and the hand-over to the mock-test window.
#include "SetKSFixture.h"

#include <QTimer>

using KvoMain::CurrentUser;

namespace setks {
namespace {

const QString kMockTest = QStringLiteral("模拟测试");

class FrmSetKSMockTestTest : public SetKSFixture {
protected:
    void SetUp() override {
        SetKSFixture::SetUp();
        // Six questions of every type in two papers; each type's points are 10 + the type.
        for (int type = 0; type <= 15; ++type)
            for (int i = 1; i <= 6; ++i)
                addQuestion({.发表号 = QStringLiteral("t%1_%2").arg(type).arg(i),
                             .试卷号 = i <= 3 ? "P1" : "P2",
                             .性质 = QString::number(type),
                             .得分数 = 10.0 + type,
                             .类别 = i <= 3 ? "0102" : "0101"});
        addPaper("P1", "数学卷", "", "", "0102");
        addPaper("P2", "语文卷", "", "", "0101");
        setUser("考题数 = 20, 单选题数 = 8, 多选题数 = 6, 填空题数 = 4, 解答题数 = 2");
    }

    // The user's previous test: three answered questions, 12 minutes used.
    void givePreviousTest() {
        run("INSERT INTO 考题库 (考类, 考试人, 发表号, 性质, 考试回答, 考试得分, 得分数) VALUES"
            " ('无', '单机用户', 'old1', '1', 'A', 1, 1), ('无', '单机用户', 'old2', '8', 'BD', 0, 2),"
            " ('无', '单机用户', 'old3', '14', '42', 2, 2)");
        setUser("已用分钟 = 12, 考题号 = '模拟考试'");
        CurrentUser.已用分钟 = 12;
        CurrentUser.考题号 = QStringLiteral("模拟考试");
    }
    QString previousTest() {
        return column(
                   "SELECT 发表号 || ':' || 考试回答 || ':' || 得分数 FROM 考题库 WHERE 考试人 = '单机用户'"
                   " ORDER BY 主键")
            .join("|");
    }
    void expectPreviousTestKept() {
        EXPECT_EQ(previousTest(), "old1:A:1.0|old2:BD:2.0|old3:42:2.0");
        EXPECT_EQ(user("已用分钟") + "|" + user("考题号"), "12|模拟考试");
        EXPECT_EQ(CurrentUser.已用分钟, 12);
        EXPECT_EQ(CurrentUser.考题号, "模拟考试");
        EXPECT_TRUE(window().isVisible());
        EXPECT_EQ(window().handOver(), FrmSetKS::HandOver::None);
    }
    // Drawn rows per type group (single, multiple, fill-in, worked, never drawn).
    QStringList groupCounts() {
        return column(
            "SELECT sum(性质 IN ('1','2','3','4','5')) || '/' || sum(性质 IN ('8','9','10','11')) || '/' ||"
            " sum(性质 = '14') || '/' || sum(性质 = '15') || '/' || sum(性质 IN ('0','6','7','12','13'))"
            " FROM 考题库 WHERE 考试人 = '单机用户'");
    }
    // The distinct points of each group's drawn rows.
    QStringList groupPoints() {
        QStringList out;
        for (const char* types : {"'1','2','3','4','5'", "'8','9','10','11'", "'14'", "'15'"})
            out << column(QStringLiteral("SELECT DISTINCT 得分数 FROM 考题库 WHERE 考试人 = '单机用户' AND 性质 IN (%1)"
                                         " ORDER BY 得分数")
                              .arg(QString::fromLatin1(types)))
                       .join(",");
        return out;
    }
};

TEST_F(FrmSetKSMockTestTest, DrawsEachGroupsCountWithThePointsOfTheChosenSource) {
    struct Case {
        const char* source;
        QStringList points;
    };
    const Case cases[] = {
        // The page's scores; 0 or less gives the group's default.
        {"得分来源 = 1, 单选得分 = 0, 多选得分 = 3, 填空得分 = 2.5, 解答得分 = -1", {"1", "3", "2.5", "5"}},
        {"得分来源 = 2, 单选得分 = 7, 多选得分 = 7, 填空得分 = 7, 解答得分 = 7", {"1", "2", "2", "5"}},
        // The bank's own points stay: 10 + the type.
        {"得分来源 = 3", {"11,12,13,14,15", "18,19,20,21", "24", "25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        givePreviousTest();
        setUser(QString::fromUtf8(c.source));
        open(kMockTest);
        click("dcBut新模拟");

        EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();
        EXPECT_EQ(groupCounts(), QStringList({"8/6/4/2/0"}));
        EXPECT_FALSE(previousTest().contains("old"));
        const QStringList points = groupPoints();
        if (QString::fromUtf8(c.source).startsWith("得分来源 = 3")) {
            // Every drawn question keeps its own points.
            EXPECT_EQ(scalar("SELECT count(*) FROM 考题库 t JOIN 总题库 q ON q.发表号 = t.发表号"
                             " WHERE t.考试人 = '单机用户' AND t.得分数 <> q.得分数")
                          .toInt(),
                      0);
            for (int g = 0; g < 4; ++g)
                for (const QString& p : points[g].split(","))
                    EXPECT_TRUE(c.points[g].split(",").contains(p)) << p.toStdString();
        } else {
            EXPECT_EQ(points, c.points);
        }
        EXPECT_EQ(user("已用分钟") + "|" + user("考题号"), "0|模拟考试");
        EXPECT_EQ(CurrentUser.已用分钟, 0);
        EXPECT_EQ(CurrentUser.考题号, "模拟考试");
        EXPECT_EQ(window().handOver(), FrmSetKS::HandOver::MockTest);
        EXPECT_FALSE(window().isVisible());
    }
}

TEST_F(FrmSetKSMockTestTest, DrawsFromTheStudyRangeWithTheCountsOnTheScreen) {
    // The codes of the range, then the current paper, which wins over them.
    setUser("类别 = '0102'");
    open(kMockTest);
    pick("DropTiShu(0)", "10 道");  // single 8 kept, multiple cut to 2, the others 0
    click("dcBut新模拟");
    EXPECT_EQ(groupCounts(), QStringList({"8/2/0/0/0"}));
    EXPECT_EQ(column("SELECT DISTINCT q.类别 FROM 考题库 t JOIN 总题库 q ON q.发表号 = t.发表号"),
              QStringList({"0102"}));
    EXPECT_EQ(user("考题数") + "/" + user("单选题数") + "/" + user("多选题数"), "10/8/2");

    setUser("试卷号 = 'P2'");
    open(kMockTest);
    EXPECT_EQ(shown("LabTop3"), "语文卷");
    click("dcBut新模拟");
    EXPECT_EQ(groupCounts(), QStringList({"8/2/0/0/0"}));
    EXPECT_EQ(column("SELECT DISTINCT q.试卷号 FROM 考题库 t JOIN 总题库 q ON q.发表号 = t.发表号"),
              QStringList({"P2"}));

    // A group with fewer questions than its count gives all of them.
    setUser("试卷号 = '', 类别 = '', 考题数 = 20, 单选题数 = 10, 多选题数 = 0, 填空题数 = 10, 解答题数 = 0");
    open(kMockTest);
    click("dcBut新模拟");
    EXPECT_EQ(groupCounts(), QStringList({"10/0/6/0/0"}));
}

TEST_F(FrmSetKSMockTestTest, DrawsFromTheRangeJustPickedAndStoresIt) {
    open(kMockTest);
    pick("ComboDrop(3)", "数学");
    pick("DropTiShu(0)", "10 道");
    click("dcBut新模拟");
    EXPECT_EQ(user("类别"), "0102");
    EXPECT_EQ(column("SELECT DISTINCT q.类别 FROM 考题库 t JOIN 总题库 q ON q.发表号 = t.发表号"),
              QStringList({"0102"}));
    EXPECT_EQ(window().handOver(), FrmSetKS::HandOver::MockTest);
}

TEST_F(FrmSetKSMockTestTest, AnyFailureLeavesThePreviousTestAsItWas) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        QString told;
    };
    const Case cases[] = {
        {"the clearing fails", [this] { failOn("DELETE", "考题库"); }, "清除原有的模拟考题时出现异常！"},
        {"the single group fails",
         [this] { failOn("INSERT", "考题库", {.when = "NEW.性质 IN ('1','2','3','4','5')"}); },
         "生成模拟考试试卷（单选题）时出现异常！"},
        {"the multiple-choice group fails after the single one",
         [this] { failOn("INSERT", "考题库", {.when = "NEW.性质 IN ('8','9','10','11')"}); },
         "生成模拟考试试卷（多选题）时出现异常！"},
        {"the worked problems fail last", [this] { failOn("INSERT", "考题库", {.when = "NEW.性质 = '15'"}); },
         "生成模拟考试试卷（解答题）时出现异常！"},
        {"the points cannot be set", [this] { failOn("UPDATE", "考题库"); }, "设置模拟考题的得分数时出现异常！"},
        {"the range is empty", [this] { setUser("类别 = '09'"); }, "设定的学习范围中，无试题。请重新设置！"},
        {"the range holds only knowledge items",
         [this] {
             addPaper("K", "知识卷");
             addQuestion({.发表号 = "k1", .试卷号 = "K", .性质 = "0"});
             setUser("试卷号 = 'K'");
         },
         "按你设定的题型条件，无对应考试数据。\r\n\r\n请重新设置各题型的试题数！"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dropFailures();
        run("DELETE FROM 考题库");
        setUser("类别 = '', 试卷号 = '', 已用分钟 = 0, 考题号 = ''");
        givePreviousTest();
        c.arrange();
        open(kMockTest);
        click("dcBut新模拟");
        ASSERT_EQ(messages().size(), 1) << messages().join("|").toStdString();
        EXPECT_TRUE(messages()[0].startsWith(c.told)) << messages()[0].toStdString();
        expectPreviousTestKept();
    }
}

TEST_F(FrmSetKSMockTestTest, NeverDrawsWithTheCountsOfAnEarlierSave) {
    givePreviousTest();
    open(kMockTest);
    // A first attempt saves 8/6/4/2, then fails in the multiple-choice group.
    failOn("INSERT", "考题库", {.when = "NEW.性质 IN ('8','9','10','11')"});
    click("dcBut新模拟");
    EXPECT_EQ(user("单选题数"), "8");
    expectPreviousTestKept();

    // The second attempt cannot save its counts: nothing is drawn, not even with the first ones.
    dropFailures();
    pick("DropTiShu(1)", "20 道");
    failOn("UPDATE", "用户表");
    m_prompts->clear();
    click("dcBut新模拟");
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].startsWith("存储用户的基本信息时，出现异常！")) << messages()[0].toStdString();
    EXPECT_EQ(m_prompts->last().title, "出错了：");
    expectPreviousTestKept();

    // Once the save works again, the draw takes the counts just saved.
    dropFailures();
    m_prompts->clear();
    click("dcBut新模拟");
    EXPECT_EQ(user("单选题数"), "20");
    EXPECT_EQ(groupCounts(), QStringList({"20/0/0/0/0"}));
}

TEST_F(FrmSetKSMockTestTest, TheMockTestWindowOpensOnceTheSettingsWindowIsGone) {
    givePreviousTest();

    struct Seen {
        bool settingsGone = false;
        QString mode;
        QString test;
    };
    QList<Seen> seen;
    WindowRegistry::Register("FrmKaoShi", [this, &seen](QWidget*) {
        Seen s;
        s.settingsGone = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == "FrmSetKS") s.settingsGone = false;
        s.mode = KvoMain::OpenMode;
        s.test = previousTest();
        seen << s;
    });
    // Clicks a button of the settings window while it is shown modally.
    auto showAndClick = [](const QString& mode, const QString& button) {
        KvoMain::OpenMode = mode;
        QTimer::singleShot(0, [button] {
            QWidget* modal = QApplication::activeModalWidget();
            ASSERT_NE(modal, nullptr);
            auto* b = modal->findChild<QAbstractButton*>(button);
            ASSERT_NE(b, nullptr);
            b->click();
        });
        FrmSetKS::ShowModal(nullptr);
    };

    m_prompts->clear();
    showAndClick(kMockTest, "dcBut旧测试");
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].settingsGone);
    EXPECT_TRUE(seen[0].mode.isEmpty());
    EXPECT_EQ(seen[0].test, "old1:A:1.0|old2:BD:2.0|old3:42:2.0");  // continued as it was

    showAndClick(kMockTest, "dcBut新模拟");
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[1].settingsGone);
    EXPECT_EQ(seen[1].test.count("|") + 1, 20);  // the new test is there when the window opens
    EXPECT_TRUE(messages().isEmpty()) << messages().join("|").toStdString();

    // Closing without a hand-over opens nothing.
    KvoMain::OpenMode = kMockTest;
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    FrmSetKS::ShowModal(nullptr);
    EXPECT_EQ(seen.size(), 2);
    EXPECT_TRUE(KvoMain::OpenMode.isEmpty());
}

}  // namespace
}  // namespace setks
