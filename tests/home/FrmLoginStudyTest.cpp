// The study buttons (the query and caption handed to the study view, the empty and the failed
// selection) and the study-size options offered by the screen.
#include "HomeFixture.h"

#include <QRadioButton>

using KvoSetWeiZhi::LayoutLevel;

class FrmLoginStudy : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        // The study view stand-in records the query's rows and the caption it was handed.
        fakeWindow(QStringLiteral("FrmKuanPing"), [this] {
            m_handedCount = KvoMain::StudyQuery.rows;
            m_seenRows = studyRows();
            m_seenTitle = KvoMain::StudyTitle;
        });
    }
    // Paper P1 (four questions with answer counts), paper P2 (one question), questions
    // without a paper in stage 03 and category 0102.
    void arrangeBank() {
        addPaper(QStringLiteral("P1"), QStringLiteral("代数基础"));
        addPaper(QStringLiteral("P2"), QStringLiteral("古诗词"));
        addPaper(QStringLiteral("P3"), QStringLiteral("空卷"));
        //        发表号 试卷号 排序 答对数 答题数 难度 随机数
        addQuestion({QStringLiteral("A1"), QStringLiteral("P1"), 30, 5, 6, QStringLiteral("1"), 0.4});
        addQuestion({QStringLiteral("A2"), QStringLiteral("P1"), 10, 0, 4, QStringLiteral("2"), 0.3});
        addQuestion({QStringLiteral("A3"), QStringLiteral("P1"), 20, 0, 2, QStringLiteral("5"), 0.2});
        addQuestion({QStringLiteral("A4"), QStringLiteral("P1"), 40, 0, 2, QStringLiteral("5"), 0.1});
        addQuestion({QStringLiteral("B1"), QStringLiteral("P2"), 10, 1, 1, QStringLiteral("3"), 0.5});
        addQuestion({QStringLiteral("C1"),
                     QString(),
                     10,
                     {},
                     {},
                     {},
                     {},
                     QStringLiteral("01"),
                     QStringLiteral("03"),
                     QStringLiteral("0102")});
        addQuestion({QStringLiteral("C2"),
                     QString(),
                     20,
                     {},
                     {},
                     {},
                     {},
                     QStringLiteral("02"),
                     QStringLiteral("0301"),
                     QStringLiteral("0102")});
        addQuestion({QStringLiteral("C3"),
                     QString(),
                     30,
                     {},
                     {},
                     {},
                     {},
                     QStringLiteral("01"),
                     QStringLiteral("04"),
                     QStringLiteral("0101")});
    }

    QStringList m_seenRows;
    QString m_seenTitle;
    int m_handedCount = -2;
};

TEST_F(FrmLoginStudy, SequentialAndDifficultStudyOfTheCurrentPaper) {
    arrangeBank();
    setStandalone(QStringLiteral("试卷号 = 'P1', 阶段 = '03'"));  // the paper wins over the range

    click(QStringLiteral("dcBut顺序学习"));
    ASSERT_EQ(m_opened, QStringList{QStringLiteral("FrmKuanPing")});
    EXPECT_EQ(m_seenRows, (QStringList{"A2", "A3", "A1", "A4"}));
    EXPECT_EQ(m_seenTitle, QStringLiteral("顺序学习  ---  代数基础"));
    // Values travel as parameters, never inside the text.
    EXPECT_FALSE(KvoMain::StudyQuery.where.text.contains(QStringLiteral("P1")));

    // Fewest right answers first, then the hardest, then the fewest answers, then 随机数.
    click(QStringLiteral("dcBut难点学习"));
    EXPECT_EQ(m_seenRows, (QStringList{"A4", "A3", "A2", "A1"}));
    EXPECT_EQ(m_seenTitle, QStringLiteral("难点学习  ---  代数基础"));
    EXPECT_EQ(m_prompts->count(), 0);
}

TEST_F(FrmLoginStudy, RandomStudyShufflesTheRangeWithoutRewritingTheBank) {
    arrangeBank();
    // Paper P4 holds enough questions that two shuffles agreeing would be a fault, not chance.
    addPaper(QStringLiteral("P4"), QStringLiteral("大题库"));
    QStringList bank;
    for (int i = 0; i < 60; ++i) {
        bank << QStringLiteral("R%1").arg(i, 2, 10, QLatin1Char('0'));
        addQuestion({bank.last(), QStringLiteral("P4"), 10 * i});
    }
    run(QStringLiteral("UPDATE 总题库 SET 随机数 = 7"));
    setStandalone(QStringLiteral("试卷号 = 'P4'"));

    QStringList first;
    for (int study = 0; study < 2; ++study) {
        m_opened.clear();
        click(QStringLiteral("dcBut随机学习"));
        ASSERT_EQ(m_opened, QStringList{QStringLiteral("FrmKuanPing")});
        EXPECT_EQ(m_seenTitle, QStringLiteral("随机学习  ---  大题库"));
        QStringList sorted = m_seenRows;
        sorted.sort();
        EXPECT_EQ(sorted, bank);  // every question of the range once
        if (study == 0) first = m_seenRows;
    }
    EXPECT_NE(m_seenRows, first);  // a fresh order for each study
    EXPECT_NE(m_seenRows, bank);
    // No question row was written: 随机数 keeps what the last refill left.
    EXPECT_EQ(scalar(QStringLiteral("SELECT count(*) FROM 总题库 WHERE 随机数 = 7")).toInt(), 68);
    EXPECT_EQ(m_prompts->count(), 0);
}

TEST_F(FrmLoginStudy, WithoutAPaperTheRangeCodesSelectAndNameTheStudy) {
    arrangeBank();
    struct Case {
        const char* region;
        const char* stage;
        const char* category;
        QStringList rows;
        const char* scope;
    } cases[] = {
        {"", "", "", {"C1", "C2", "C3", "A2", "A3", "A1", "A4", "B1"}, "综合学习本地数据库中的相关试题"},
        {"", "03", "", {"C1", "C2"}, "学习阶段为：[初中]"},
        {"", "", "0102", {"C1", "C2"}, "专业类别为：[数学]"},
        {"", "03", "0102", {"C1", "C2"}, "学习阶段为：[初中] + 专业类别为：[数学]"},
        // The region filters but is not named.
        {"01", "03", "", {"C1"}, "学习阶段为：[初中]"},
    };
    for (const Case& c : cases) {
        m_home.reset();
        m_opened.clear();
        setStandalone(QStringLiteral("试卷号 = '', 位置 = ?, 阶段 = ?, 类别 = ?"),
                      {QString::fromUtf8(c.region), QString::fromUtf8(c.stage), QString::fromUtf8(c.category)});
        click(QStringLiteral("dcBut顺序学习"));
        ASSERT_EQ(m_opened.size(), 1) << c.scope;
        EXPECT_EQ(m_seenRows, c.rows) << c.scope;
        EXPECT_EQ(m_seenTitle, QStringLiteral("顺序学习  ---  ") + QString::fromUtf8(c.scope));
    }
}

// A study of the user's range takes the count the window holds for it (on a large bank the
// count takes longest) instead of counting again on the window's thread; once another window
// has been open, which may have changed the bank, the range is counted again first.
TEST_F(FrmLoginStudy, AStudyOfTheRangeTakesTheCountTheWindowHolds) {
    arrangeBank();
    setStandalone(QStringLiteral("试卷号 = ''"));
    fakeWindow(QStringLiteral("FrmSetKS"));
    EXPECT_EQ(text(QStringLiteral("LabelLx04")), QStringLiteral("8 道"));
    // A question the window has not counted yet: a count at the click would see 9.
    addQuestion({QStringLiteral("D1"), QString(), 50});
    for (const char* button : {"dcBut顺序学习", "dcBut随机学习", "dcBut难点学习"}) {
        m_handedCount = -2;
        click(QString::fromUtf8(button));
        EXPECT_EQ(m_handedCount, 8) << button << ": the count held, also after a study view closed";
    }
    click(QStringLiteral("dcBut设置"));
    m_handedCount = -2;
    click(QStringLiteral("dcBut顺序学习"));
    EXPECT_EQ(m_handedCount, 9) << "counted again after another window";
    EXPECT_EQ(m_seenRows.size(), 9);
    EXPECT_EQ(m_prompts->count(), 0);
}

TEST_F(FrmLoginStudy, AnEmptySelectionIsToldAndOpensNothing) {
    arrangeBank();
    setStandalone(QStringLiteral("试卷号 = 'P3'"));
    for (const char* button : {"dcBut顺序学习", "dcBut难点学习", "dcBut随机学习"}) {
        m_prompts->clear();
        click(QString::fromUtf8(button));
        ASSERT_EQ(m_prompts->count(), 1) << button;
        EXPECT_EQ(m_prompts->last().text,
                  QStringLiteral("按你当前设定的选择条件，本地数据库中无对应记录，请重新设置你的选择条件！"));
        EXPECT_EQ(m_prompts->last().title, QString());
    }
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(FrmLoginStudy, AFailedCountIsAnErrorNotAnEmptySelection) {
    arrangeBank();
    setStandalone(QStringLiteral("试卷号 = 'P1'"));
    home();
    KvoMain::DatabasePassword = QStringLiteral("not the key");
    click(QStringLiteral("dcBut顺序学习"));
    EXPECT_TRUE(m_opened.isEmpty());
    ASSERT_GE(m_prompts->count(), 1);
    const auto& told = m_prompts->records().front();
    EXPECT_EQ(told.title, QStringLiteral("出错了："));
    EXPECT_TRUE(told.text.startsWith(QStringLiteral("读取本地数据库的试题时出错")));
    for (const QString& t : m_prompts->texts()) EXPECT_FALSE(t.startsWith(QStringLiteral("按你当前设定的选择条件")));
    // The paper in memory is not lost to the unreadable database.
    EXPECT_EQ(KvoMain::CurrentPaper.编号, QStringLiteral("P1"));
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(FrmLoginStudy, StudySizeOptionsFollowTheDetectedScreen) {
    struct Case {
        QSize screen;
        QList<int> enabled;
        LayoutLevel level;
    } cases[] = {
        {{1024, 768}, {0, 1}, LayoutLevel::Screen1024x768},
        {{1280, 720}, {0, 2}, LayoutLevel::Screen1280x720},  // 1024 x 768 is too high here
        {{1280, 768}, {0, 1, 2, 3}, LayoutLevel::Screen1280x768},
        {{1366, 768}, {0, 1, 2, 3, 4}, LayoutLevel::Screen1366x768},
        {{1440, 810}, {0, 1, 2, 3, 4, 5}, LayoutLevel::Screen1440x810},
        {{1600, 900}, {0, 1, 2, 3, 4, 5, 6}, LayoutLevel::Screen1600x900},
        {{1920, 1080}, {0, 1, 2, 3, 4, 5, 6, 7}, LayoutLevel::Screen1920x1080},
    };
    for (const Case& c : cases) {
        m_home.reset();
        WindowServices::SetScreenSize(c.screen);
        home();
        for (int i = 0; i < FrmLogin::OptionCount; ++i) {
            const bool on = c.enabled.contains(i);
            EXPECT_EQ(control(QStringLiteral("OptionXS(%1)").arg(i))->isEnabled(), on) << c.screen.width() << " " << i;
            EXPECT_EQ(control(QStringLiteral("LabelXS(%1)").arg(i))->isEnabled(), on) << c.screen.width() << " " << i;
        }
        EXPECT_TRUE(control<QRadioButton>(QStringLiteral("OptionXS(0)"))->isChecked());
        EXPECT_EQ(KvoSetWeiZhi::CurrentLayoutLevel(), c.level) << c.screen.width();
        EXPECT_EQ(KvoSetWeiZhi::DesignWidth(), c.screen.width() * 15);
        EXPECT_EQ(KvoSetWeiZhi::DesignHeight(), c.screen.height() * 15);
    }
}

TEST_F(FrmLoginStudy, ChoosingASizeSetsTheStudyViewsDesignSize) {
    WindowServices::SetScreenSize(QSize(1600, 900));
    home();
    struct Case {
        const char* clicked;
        int width, height;
        LayoutLevel level;
    } cases[] = {
        {"OptionXS(4)", 20490, 11520, LayoutLevel::Screen1366x768},
        {"LabelXS(2)", 19200, 10800, LayoutLevel::Screen1280x720},  // the caption selects its option
        {"OptionXS(1)", 15360, 11520, LayoutLevel::Screen1024x768},
        {"LabelXS(7)", 15360, 11520, LayoutLevel::Screen1024x768},   // disabled: nothing changes
        {"OptionXS(0)", 24000, 13500, LayoutLevel::Screen1600x900},  // follows the screen again
    };
    for (const Case& c : cases) {
        click(QString::fromUtf8(c.clicked));
        EXPECT_EQ(KvoSetWeiZhi::DesignWidth(), c.width) << c.clicked;
        EXPECT_EQ(KvoSetWeiZhi::DesignHeight(), c.height) << c.clicked;
        EXPECT_EQ(KvoSetWeiZhi::CurrentLayoutLevel(), c.level) << c.clicked;
    }
    EXPECT_TRUE(control<QRadioButton>(QStringLiteral("OptionXS(0)"))->isChecked());
}
