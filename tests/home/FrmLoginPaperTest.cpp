// The current paper on the home window: its summary, the range counts without a paper, the
// paper list and the choice stored for the user, the motto of the minute and the refresh of
// every display when the window becomes active again.
#include "HeldPool.h"
#include "HomeFixture.h"

#include "core/KvoYongHu.h"
#include "widgets/LongWork.h"

#include <QListWidget>
#include <QScopeGuard>
#include <QThreadPool>
#include <QTimer>

namespace {
// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    PaintCounter(QWidget* w, int& paints) : m_paints(paints) { w->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++m_paints;
        return false;
    }

private:
    int& m_paints;
};

const QString kNoPaper = QStringLiteral("* * * * * * * * * * 点击此处设置当前试卷\u3000\u3000\u3000");
}  // namespace

class FrmLoginPaper : public HomeFixture {
protected:
    // Two papers and four questions: three in 位置 0105 (one with a picture), one in 0106.
    void arrangeBank() {
        addPaper(QStringLiteral("P1"), QStringLiteral("代数基础"), QStringLiteral("单机用户"), 1,
                 QStringLiteral("0102"), 5, 2);
        addPaper(QStringLiteral("P2"), QStringLiteral("古诗词"), QStringLiteral("单机用户"), 2, QStringLiteral("0101"),
                 1234, 0);
        const QString maths = QStringLiteral("0102"), chinese = QStringLiteral("0101");
        addQuestion(
            {QStringLiteral("Q1"), QStringLiteral("P1"), 10, {}, {}, {}, {}, QStringLiteral("0105"), {}, maths});
        addQuestion({QStringLiteral("Q2"),
                     QStringLiteral("P1"),
                     20,
                     {},
                     {},
                     {},
                     {},
                     QStringLiteral("010501"),
                     {},
                     maths,
                     QStringLiteral("jpg")});
        addQuestion(
            {QStringLiteral("Q3"), QStringLiteral("P1"), 30, {}, {}, {}, {}, QStringLiteral("0105"), {}, chinese});
        addQuestion(
            {QStringLiteral("Q4"), QStringLiteral("P2"), 10, {}, {}, {}, {}, QStringLiteral("0106"), {}, maths});
    }
    QListWidget* openList() {
        click(QStringLiteral("Lab标题"));
        auto* list = control<QListWidget>(QStringLiteral("ListTop"));
        EXPECT_TRUE(list && list->isVisible());
        // The list opens at once; its rows come from the thread pool.
        EXPECT_TRUE(list && QTest::qWaitFor([list] { return list->count() > 0; }, 30000));
        return list;
    }
    void chooseItem(QListWidget* list, int row) {
        QListWidgetItem* item = list->item(row);
        ASSERT_NE(item, nullptr);
        list->scrollToItem(item);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(item).center());
    }
    QString storedPaper() {
        return scalar(QStringLiteral("SELECT 试卷号 FROM 用户表 WHERE 用户号 = '单机用户'")).toString();
    }
};

TEST_F(FrmLoginPaper, SummaryShowsTheCurrentPaperAsLoaded) {
    arrangeBank();
    setStandalone(QStringLiteral("试卷号 = 'P1'"));
    EXPECT_EQ(text(QStringLiteral("Lab标题")), QStringLiteral("代数基础"));
    EXPECT_EQ(text(QStringLiteral("LabelLx02")), QStringLiteral("数学"));
    EXPECT_EQ(text(QStringLiteral("LabelLx03")), QStringLiteral("题数："));
    EXPECT_EQ(text(QStringLiteral("LabelLx04")), QStringLiteral("5 道"));
    EXPECT_EQ(text(QStringLiteral("LabelLx05")), QStringLiteral("图片："));
    EXPECT_EQ(text(QStringLiteral("LabelLx06")), QStringLiteral("2 个"));
    EXPECT_EQ(m_prompts->count(), 0);
}

TEST_F(FrmLoginPaper, WithoutAPaperTheCountsAreThoseOfTheUsersRange) {
    arrangeBank();
    struct Case {
        const char* region;
        const char* category;
        const char* questions;
        const char* pictures;
        const char* name;
    } cases[] = {
        {"", "", "4 道", "1 个", ""},      // no range: the whole bank
        {"0105", "", "3 道", "1 个", ""},  // codes are prefixes: 0105 and 010501
        {"0105", "0102", "2 道", "1 个", "数学"},
        {"0106", "01", "1 道", "0 个", "基础教育"},
        {"09", "", "0 道", "0 个", ""},
    };
    for (const Case& c : cases) {
        m_home.reset();
        setStandalone(QStringLiteral("位置 = ?, 类别 = ?"),
                      {QString::fromUtf8(c.region), QString::fromUtf8(c.category)});
        EXPECT_EQ(text(QStringLiteral("Lab标题")), kNoPaper) << c.region;
        EXPECT_EQ(text(QStringLiteral("LabelLx02")), QString::fromUtf8(c.name)) << c.region;
        EXPECT_EQ(text(QStringLiteral("LabelLx04")), QString::fromUtf8(c.questions)) << c.region << c.category;
        EXPECT_EQ(text(QStringLiteral("LabelLx06")), QString::fromUtf8(c.pictures)) << c.region << c.category;
    }
    EXPECT_EQ(m_prompts->count(), 0);
}

// The range's counts are read on the thread pool: the window is shown and painted while they
// are still being read, and they fill in when they come.
TEST_F(FrmLoginPaper, RangeCountsDoNotHoldBackTheWindowsFirstPaint) {
    arrangeBank();
    HeldPool pool;  // the count waits for a thread until the window has painted
    FrmLogin window;
    int paints = 0;
    PaintCounter counter(&window, paints);
    window.show();
    auto* questions = window.findChild<QLabel*>(QStringLiteral("LabelLx04"));
    ASSERT_NE(questions, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&paints] { return paints > 0; }, 10000));
    EXPECT_TRUE(window.rangeCount().pending());
    EXPECT_EQ(questions->text(), QString()) << "no count of the bank yet";
    pool.release();
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.BackgroundIdle(); }, 10000));
    EXPECT_EQ(questions->text(), QStringLiteral("4 道"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("LabelLx06"))->text(), QStringLiteral("1 个"));
    EXPECT_EQ(m_prompts->count(), 0);
}

// The count the window's load begins serves its first showing also when it lands before the
// window is shown (a small bank, a fast machine): its counts are shown, and no second count of
// the range starts with the showing.
TEST_F(FrmLoginPaper, ACountThatLandsBeforeTheWindowIsShownServesItsShowing) {
    arrangeBank();
    FrmLogin window;
    EXPECT_TRUE(window.rangeCount().pending());
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.BackgroundIdle(); }, 10000));
    auto* questions = window.findChild<QLabel*>(QStringLiteral("LabelLx04"));
    ASSERT_NE(questions, nullptr);
    EXPECT_EQ(questions->text(), QStringLiteral("4 道"));
    window.show();
    EXPECT_FALSE(window.rangeCount().pending()) << "the showing counts the range again";
    EXPECT_EQ(questions->text(), QStringLiteral("4 道"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("LabelLx06"))->text(), QStringLiteral("1 个"));
    EXPECT_EQ(m_prompts->count(), 0);
}

// A window closed while its counts are still being read is not called back: the count ends
// without a message and without touching the window.
TEST_F(FrmLoginPaper, AWindowClosedBeforeItsCountsComeHearsNothingOfThem) {
    arrangeBank();
    {
        HeldPool pool;
        auto window = std::make_unique<FrmLogin>();
        window->show();
        EXPECT_TRUE(window->rangeCount().pending());
        window.reset();
    }
    ASSERT_TRUE(LongWork::Pool().waitForDone(60000));
    QApplication::processEvents();
    EXPECT_EQ(m_prompts->count(), 0);
}

// Every activation counts the range again, on the thread pool as at load: with every pool
// thread held the door's window closes and the home window refreshes with the count still to
// come (a count made on the window's thread would show at once); the labels fill when it comes.
// The counts shown stay meanwhile when the range is the same, and go when it changed. (Nothing
// is painted while the pool is held: Qt's own drawing may hand work to the pool.)
TEST_F(FrmLoginPaper, EachActivationCountsTheRangeOffTheWindowsThread) {
    arrangeBank();
    fakeAllWindows();
    struct Case {
        const char* what;
        std::function<void()> change;  // what the window opened does
        const char* whileCounting;
        const char* questions;
        const char* pictures;
    } cases[] = {
        {"a question added, the same range",
         [this] {
             addQuestion({QStringLiteral("Q5"),
                          QStringLiteral("P2"),
                          20,
                          {},
                          {},
                          {},
                          {},
                          QStringLiteral("0105"),
                          {},
                          {},
                          QStringLiteral("png")});
         },
         "4 道", "5 道", "2 个"},
        {"the range narrowed", [] { KvoMain::CurrentUser.位置 = QStringLiteral("0106"); }, "", "1 道", "0 个"},
        {"nothing changed", [] {}, "1 道", "1 道", "0 个"},
    };
    FrmLogin& window = home();
    ASSERT_EQ(text(QStringLiteral("LabelLx04")), QStringLiteral("4 道"));
    auto* questions = window.findChild<QLabel*>(QStringLiteral("LabelLx04"));
    auto* pictures = window.findChild<QLabel*>(QStringLiteral("LabelLx06"));
    auto* help = window.findChild<QAbstractButton*>(QStringLiteral("dcBut帮助"));
    ASSERT_NE(help, nullptr);
    for (const Case& c : cases) {
        fakeWindow(QStringLiteral("FrmHelp"), c.change);
        QApplication::processEvents();
        {
            HeldPool pool;
            help->click();  // the window opens and closes, the home window refreshes
            EXPECT_TRUE(window.rangeCount().pending()) << c.what;
            EXPECT_EQ(questions->text(), QString::fromUtf8(c.whileCounting)) << c.what;
        }
        ASSERT_TRUE(QTest::qWaitFor([&window] { return window.BackgroundIdle(); }, 10000)) << c.what;
        EXPECT_EQ(questions->text(), QString::fromUtf8(c.questions)) << c.what;
        EXPECT_EQ(pictures->text(), QString::fromUtf8(c.pictures)) << c.what;
    }
    EXPECT_EQ(m_opened.size(), 3);
    EXPECT_EQ(m_prompts->count(), 0);
}

// A count overtaken by a refresh of another range is dropped, whenever its answer comes: here it
// fails (the bank unreadable when it began), and taking it would tell the user so.
TEST_F(FrmLoginPaper, ACountOfAnEarlierRangeIsNotShown) {
    arrangeBank();
    FrmLogin& window = home();
    {
        HeldPool pool;
        KvoMain::DatabasePassword = QStringLiteral("not the key");
        KvoMain::CurrentUser.位置 = QStringLiteral("0105");
        QEvent first(QEvent::WindowActivate);
        QApplication::sendEvent(&window, &first);
        KvoMain::SetProgramFolder(m_folder.path());
        KvoMain::CurrentUser.位置 = QStringLiteral("0106");
        QEvent second(QEvent::WindowActivate);
        QApplication::sendEvent(&window, &second);
        EXPECT_TRUE(window.rangeCount().pending());
    }
    ASSERT_TRUE(QTest::qWaitFor([&window] { return window.BackgroundIdle(); }, 10000));
    ASSERT_TRUE(LongWork::Pool().waitForDone(60000));
    QApplication::processEvents();
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("LabelLx04"))->text(), QStringLiteral("1 道"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("LabelLx06"))->text(), QStringLiteral("0 个"));
    EXPECT_EQ(m_prompts->count(), 0);
}

// A window closed while an activation's count is on its way is not called back either.
TEST_F(FrmLoginPaper, AWindowClosedDuringAnActivationsCountHearsNothingOfIt) {
    arrangeBank();
    home();
    {
        HeldPool pool;
        KvoMain::DatabasePassword = QStringLiteral("not the key");  // the count fails when it runs
        QEvent e(QEvent::WindowActivate);
        QApplication::sendEvent(&home(), &e);
        EXPECT_TRUE(home().rangeCount().pending());
        m_home.reset();
    }
    ASSERT_TRUE(LongWork::Pool().waitForDone(60000));
    QApplication::processEvents();
    EXPECT_EQ(m_prompts->count(), 0);
}

TEST_F(FrmLoginPaper, AnUnreadableBankIsReportedOnceNotShownAsCounts) {
    home();
    KvoMain::DatabasePassword = QStringLiteral("not the key");
    activate();
    activate();  // the message box's own return activates the window again
    ASSERT_EQ(m_prompts->count(), 1);
    EXPECT_EQ(m_prompts->last().text, QStringLiteral("读取试卷的题数、图片数等信息时，出现异常！"));
    EXPECT_EQ(m_prompts->last().title, QStringLiteral("出错了："));
    KvoMain::SetProgramFolder(m_folder.path());
    activate();
    EXPECT_EQ(text(QStringLiteral("LabelLx04")), QStringLiteral("0 道"));
}

TEST_F(FrmLoginPaper, PaperListShowsCountsAndNamesAndToggles) {
    arrangeBank();
    QListWidget* list = openList();
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral(" -").repeated(20));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("005道 - 代数基础"));
    EXPECT_EQ(list->item(2)->text(), QStringLiteral("1234道 - 古诗词"));
    EXPECT_EQ(list->height(), px(6180));
    click(QStringLiteral("LabTop02"));
    EXPECT_FALSE(list->isVisible());
    click(QStringLiteral("LabTop01"));
    EXPECT_TRUE(list->isVisible());
    // A click on the window's background hides it.
    QTest::mouseClick(&home(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(list->isVisible());
}

TEST_F(FrmLoginPaper, ChoosingAPaperStoresItAndShowsIt) {
    arrangeBank();
    run(QStringLiteral("UPDATE 试卷库 SET 总题数 = 0 WHERE 编号 = 'P1'"));  // recounted on the choice
    chooseItem(openList(), 1);
    EXPECT_FALSE(control(QStringLiteral("ListTop"))->isVisible());
    EXPECT_EQ(storedPaper(), QStringLiteral("P1"));
    EXPECT_EQ(KvoMain::CurrentUser.试卷号, QStringLiteral("P1"));
    EXPECT_EQ(KvoMain::CurrentPaper.编号, QStringLiteral("P1"));
    EXPECT_EQ(text(QStringLiteral("Lab标题")), QStringLiteral("代数基础"));
    EXPECT_EQ(text(QStringLiteral("LabelLx04")), QStringLiteral("3 道"));
    EXPECT_EQ(text(QStringLiteral("LabelLx06")), QStringLiteral("1 个"));

    // The first line clears the paper, in 用户表 and in memory.
    chooseItem(openList(), 0);
    EXPECT_EQ(storedPaper(), QString());
    EXPECT_EQ(KvoMain::CurrentUser.试卷号, QString());
    EXPECT_EQ(KvoMain::CurrentPaper.编号, QString());
    EXPECT_EQ(text(QStringLiteral("Lab标题")), kNoPaper);
    EXPECT_EQ(text(QStringLiteral("LabelLx04")), QStringLiteral("4 道"));
    EXPECT_EQ(m_prompts->count(), 0);
}

TEST_F(FrmLoginPaper, AChoiceThatCannotBeStoredKeepsTheOldPaperEverywhere) {
    arrangeBank();
    setStandalone(QStringLiteral("试卷号 = 'P1'"));
    QListWidget* list = openList();
    failOn(QStringLiteral("UPDATE"), QStringLiteral("用户表"));
    chooseItem(list, 2);
    ASSERT_EQ(m_prompts->count(), 1);
    EXPECT_EQ(m_prompts->last().text, QStringLiteral("[设置当前试卷]时出错了，请联系程序员！"));
    EXPECT_EQ(m_prompts->last().title, QString());
    // The window, the memory and the study all stay on P1.
    EXPECT_EQ(KvoMain::CurrentUser.试卷号, QStringLiteral("P1"));
    EXPECT_EQ(KvoMain::CurrentPaper.编号, QStringLiteral("P1"));
    EXPECT_EQ(KvoMain::CurrentPaper.名称, QStringLiteral("代数基础"));
    EXPECT_EQ(text(QStringLiteral("Lab标题")), QStringLiteral("代数基础"));
    EXPECT_EQ(storedPaper(), QStringLiteral("P1"));
    KvoMain::StudyQuery.where = KvoLocal::BuildStudyWhere();
    EXPECT_EQ(studyRows().size(), 3);
}

TEST_F(FrmLoginPaper, APaperGoneSinceTheListWasReadIsNotHalfTaken) {
    arrangeBank();
    setStandalone(QStringLiteral("试卷号 = 'P1'"));
    QListWidget* list = openList();
    run(QStringLiteral("DELETE FROM 试卷库 WHERE 编号 = 'P2'"));
    chooseItem(list, 2);
    ASSERT_EQ(m_prompts->count(), 1);
    EXPECT_EQ(m_prompts->last().text, QStringLiteral("读取试卷的信息时，出现异常！"));
    EXPECT_EQ(m_prompts->last().title, QStringLiteral("出错了："));
    EXPECT_EQ(KvoMain::CurrentUser.试卷号, QStringLiteral("P1"));
    EXPECT_EQ(KvoMain::CurrentPaper.编号, QStringLiteral("P1"));
    EXPECT_EQ(storedPaper(), QStringLiteral("P1"));
    EXPECT_EQ(text(QStringLiteral("Lab标题")), QStringLiteral("代数基础"));
}

TEST_F(FrmLoginPaper, MottoIsTheRowOfThePresentMinutePlusOne) {
    run(QStringLiteral("DELETE FROM 格言表 WHERE 编号 = 31"));
    const QString row1 = scalar(QStringLiteral("SELECT 格言 FROM 格言表 WHERE 编号 = 1")).toString();
    const QString row60 = scalar(QStringLiteral("SELECT 格言 FROM 格言表 WHERE 编号 = 60")).toString();
    ASSERT_FALSE(row1.isEmpty());
    ASSERT_FALSE(row60.isEmpty());
    Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(8, 0, 59)));
    EXPECT_EQ(text(QStringLiteral("LabGeYan")), row1);  // shown once at load

    auto* timer = home().findChild<QTimer*>(QStringLiteral("TimerGY"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 60000);
    EXPECT_TRUE(timer->isActive());

    struct Case {
        int minute;
        QString motto;
    } cases[] = {{59, row60}, {30, QString()}, {0, row1}};
    for (const Case& c : cases) {
        Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(23, c.minute, 30)));
        home().TimerGYTick();
        EXPECT_EQ(text(QStringLiteral("LabGeYan")), c.motto) << c.minute;
    }
}

// The motto is read on the thread pool: ticks while a read waits for a thread leave the line
// as it was, and then the row of the last tick is shown.
TEST_F(FrmLoginPaper, TicksWhileTheMottoIsReadShowTheLastTicksRow) {
    const QString row16 = scalar(QStringLiteral("SELECT 格言 FROM 格言表 WHERE 编号 = 16")).toString();
    const QString row60 = scalar(QStringLiteral("SELECT 格言 FROM 格言表 WHERE 编号 = 60")).toString();
    ASSERT_NE(row16, row60);
    EXPECT_EQ(text(QStringLiteral("LabGeYan")), row16);  // 10:15 at load
    auto* motto = home().findChild<QLabel*>(QStringLiteral("LabGeYan"));
    {
        HeldPool pool;
        for (const int minute : {0, 59}) {
            Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(11, minute)));
            home().TimerGYTick();
            EXPECT_TRUE(home().motto().pending());
            EXPECT_EQ(motto->text(), row16);
        }
    }
    EXPECT_EQ(text(QStringLiteral("LabGeYan")), row60);
}

// A read that fails (here the file cannot be opened; in use, a long work holding it past the
// wait) leaves the motto shown, unlike a row that is not there; the next tick reads again.
TEST_F(FrmLoginPaper, AMottoReadThatFailsLeavesTheLineAsItWas) {
    const QString row16 = scalar(QStringLiteral("SELECT 格言 FROM 格言表 WHERE 编号 = 16")).toString();
    const QString row60 = scalar(QStringLiteral("SELECT 格言 FROM 格言表 WHERE 编号 = 60")).toString();
    ASSERT_NE(row16, row60);
    EXPECT_EQ(text(QStringLiteral("LabGeYan")), row16);  // 10:15 at load
    const QString file = KvoMain::DatabaseFile;
    Clock::setNow(QDateTime(QDate(2026, 3, 2), QTime(11, 59)));
    KvoMain::DatabaseFile = file + QStringLiteral(".gone");
    home().TimerGYTick();
    const bool readEnded = QTest::qWaitFor([this] { return home().BackgroundIdle(); }, 60000);
    KvoMain::DatabaseFile = file;
    ASSERT_TRUE(readEnded);
    EXPECT_EQ(text(QStringLiteral("LabGeYan")), row16);
    home().TimerGYTick();
    ASSERT_TRUE(QTest::qWaitFor([this] { return home().BackgroundIdle(); }, 60000));
    EXPECT_EQ(text(QStringLiteral("LabGeYan")), row60);
}

TEST_F(FrmLoginPaper, ActivationShowsWhatAWindowChangedInTheSharedState) {
    arrangeBank();
    fakeAllWindows();
    // The settings window (here a stand-in) logs the user in remotely and makes P2 current.
    fakeWindow(QStringLiteral("FrmSetKS"), [] {
        KvoSqlKu::StartSession(QString(64, QLatin1Char('0')));
        KvoMain::CurrentUser.用户号 = QStringLiteral("wang01");
        KvoMain::CurrentUser.信誉度 = 7;
        KvoLocal::LoadCurrentPaper(QStringLiteral("P2"));
        KvoBanBen::VersionRecord.软件显示 = QStringLiteral("新标题");
    });
    click(QStringLiteral("dcBut设置"));
    ASSERT_EQ(m_opened, QStringList{QStringLiteral("FrmSetKS")});
    EXPECT_EQ(text(QStringLiteral("LabUser")), QStringLiteral("wang01"));
    EXPECT_EQ(text(QStringLiteral("LabXYD")), QStringLiteral("7"));
    EXPECT_EQ(text(QStringLiteral("LabNet")), QStringLiteral("( 远程 )"));
    EXPECT_EQ(control(QStringLiteral("LabNet"))->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    EXPECT_EQ(control(QStringLiteral("LabXYD"))->palette().color(QPalette::WindowText), QColor(0, 0, 0x80));
    EXPECT_EQ(text(QStringLiteral("dcBut注册")), QStringLiteral("远程编辑"));
    EXPECT_EQ(text(QStringLiteral("Lab标题")), QStringLiteral("古诗词"));
    EXPECT_EQ(text(QStringLiteral("LabTop01")), QStringLiteral("新标题"));
    EXPECT_TRUE(home().windowTitle().endsWith(QStringLiteral("新标题")));

    // Back to local on a later activation.
    KvoSqlKu::RemoteLoggedIn = false;
    activate();
    EXPECT_EQ(text(QStringLiteral("LabNet")), QStringLiteral("( 本地 )"));
    EXPECT_EQ(text(QStringLiteral("dcBut注册")), QStringLiteral("远程登录"));
}

// A remote login loads the account's settings: an account without a current paper (a new one, or
// one whose paper is gone from this computer) leaves none, and the home window then shows the
// counts of the account's range, never those of the paper current before the login.
TEST_F(FrmLoginPaper, ARemoteLoginThatClearsTheCurrentPaperShowsTheAccountsRange) {
    arrangeBank();
    qputenv("ZORVIK_SUPER_ADMIN", "chief01");
    const auto unset = qScopeGuard([] { qunsetenv("ZORVIK_SUPER_ADMIN"); });
    struct Case {
        const char* name;
        const char* row;  // the account's local row before the login, or nullptr for none
        const char* title;
        const char* questions;
        const char* pictures;
    } cases[] = {
        {"a new account", nullptr, "", "4 道", "1 个"},
        {"its paper is gone", "INSERT INTO 用户表 (用户号, 信誉度, 试卷号) VALUES ('demo', 3, 'GONE')", "", "4 道",
         "1 个"},
        {"a range of its own", "INSERT INTO 用户表 (用户号, 信誉度, 位置) VALUES ('demo', 3, '0106')", "", "1 道",
         "0 个"},
        {"a paper of its own", "INSERT INTO 用户表 (用户号, 信誉度, 试卷号) VALUES ('demo', 3, 'P2')", "古诗词",
         "1234 道", "0 个"},
    };
    // The login window's successful login, as it changes the shared state.
    fakeWindow(QStringLiteral("FrmYcZhuCe"), [] {
        KvoSqlKu::StartSession(QString(64, QLatin1Char('0')));
        KvoMain::RemoteUser.用户号 = QStringLiteral("demo");
        KvoMain::RemoteUser.信誉度 = 3;
        KvoYongHu::AdoptRemoteUser();
        KvoYongHu::SaveCurrentUser(KvoMain::RemoteUser.用户号);
        KvoYongHu::LoadUserSettings(KvoMain::RemoteUser.用户号);
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_home.reset();
        KvoSqlKu::RemoteLoggedIn = false;
        run(QStringLiteral("DELETE FROM 用户表 WHERE 用户号 = 'demo'"));
        if (c.row) run(QString::fromUtf8(c.row));
        setStandalone(QStringLiteral("试卷号 = 'P1'"));
        ASSERT_EQ(text(QStringLiteral("LabelLx04")), QStringLiteral("5 道"));
        // The administrator's hidden door to the login window.
        KvoMain::CurrentUser.用户号 = QStringLiteral("chief01");
        click(QStringLiteral("LabUser"));
        ASSERT_EQ(m_opened.value(m_opened.size() - 1), QStringLiteral("FrmYcZhuCe"));
        EXPECT_EQ(text(QStringLiteral("LabUser")), QStringLiteral("demo"));
        EXPECT_EQ(text(QStringLiteral("LabNet")), QStringLiteral("( 远程 )"));
        EXPECT_EQ(text(QStringLiteral("Lab标题")), *c.title ? QString::fromUtf8(c.title) : kNoPaper);
        EXPECT_EQ(text(QStringLiteral("LabelLx04")), QString::fromUtf8(c.questions));
        EXPECT_EQ(text(QStringLiteral("LabelLx06")), QString::fromUtf8(c.pictures));
    }
    EXPECT_EQ(m_prompts->count(), 0);
}
