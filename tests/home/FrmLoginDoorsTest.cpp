// The doors of the home window: the values handed over before each window opens, the checks
// that refuse a door (screen size, current paper, network, server), the busy indicator of the
// remote doors, the administrators' hidden doors, the web site and the F1 key.
#include "HomeFixture.h"
#include "PgFixture.h"
#include "core/KvoYongHu.h"
#include "core/db/RemoteDb.h"
#include "home/HomeWindows.h"

#include <QDesktopServices>

namespace {
// The refusal text for a door that needs a current paper when none is set. The question-editor
// test compares it in full; the import test checks only the title.
const QString kNoPaperText = QStringLiteral(
    "管理试题前，必须设置{当前试卷}，试题必须归属于试卷。\r\n\r\n---- 强烈建议您，设置{当前试卷}，之后再{管理试题}！");
// The prompt shown when a remote door is clicked while the computer is offline.
const QString kOffline = QStringLiteral("无网络连接，请查看电脑的网络连接是否正常？");
}  // namespace

// Every window is faked, so a click records the window's name in m_opened instead of opening it.
// P1 holds A1 and A2, which gives a recount of 2. P9 has another owner id. The tests use P7 as a
// paper that was never created.
class FrmLoginDoors : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        fakeAllWindows();
        addPaper(QStringLiteral("P1"), QStringLiteral("代数基础"));
        addPaper(QStringLiteral("P9"), QStringLiteral("别人的卷"), QStringLiteral("li02"));
        addQuestion({QStringLiteral("A1"), QStringLiteral("P1")});
        addQuestion({QStringLiteral("A2"), QStringLiteral("P1")});
    }
    // Clears the administrator variables set by the hidden-doors test before the base teardown, so
    // later tests see no administrators.
    void TearDown() override {
        qunsetenv("ZORVIK_SUPER_ADMIN");
        qunsetenv("ZORVIK_ADMIN");
        HomeFixture::TearDown();
    }
    // Points the remote connection (and its backup) at a server.
    static void useServer(const QString& conn) {
        // The primary and backup connections both get the same string, so a fallback cannot reach
        // another server. The chosen server is set to it as well.
        KvoBiaoZhun::PrimaryRemoteString = conn;
        KvoBiaoZhun::BackupRemoteString = conn;
        KvoBiaoZhun::SetChosenServer(conn);
    }
};

// Each opening of the fake FrmSetKS records KvoMain::OpenMode at that moment. The mock-test button
// hands over its own mode, while the settings button and both labels hand over the settings mode.
TEST_F(FrmLoginDoors, SettingsAndMockTestHandTheirModeOver) {
    QStringList modes;
    fakeWindow(QStringLiteral("FrmSetKS"), [&modes] { modes << KvoMain::OpenMode; });
    click(QStringLiteral("dcBut设置"));
    click(QStringLiteral("dcBut模拟测试"));
    click(QStringLiteral("LabelLx01"));
    click(QStringLiteral("LabelLx02"));
    EXPECT_EQ(modes, (QStringList{"设置参数", "模拟测试", "设置参数", "设置参数"}));
}

TEST_F(FrmLoginDoors, PaperEditorGetsTheCurrentPaperAndOpensBeforeAnyRecount) {
    // P1 is made current and every stored question total is zeroed. The fake editor can then tell
    // whether a recount ran before it opened. OpenMode is preset so the test can show that the
    // editor door clears it.
    setStandalone(QStringLiteral("试卷号 = 'P1'"));
    run(QStringLiteral("UPDATE 试卷库 SET 总题数 = 0"));
    QString mode = QStringLiteral("x"), paper;
    int storedWhenOpened = -1;
    fakeWindow(QStringLiteral("FrmShiJuanEdit"), [&] {
        mode = KvoMain::OpenMode;
        paper = KvoMain::EditPaperId;
        storedWhenOpened = scalar(QStringLiteral("SELECT 总题数 FROM 试卷库 WHERE 编号 = 'P1'")).toInt();
    });
    KvoMain::OpenMode = QStringLiteral("模拟测试");
    click(QStringLiteral("dcBut编辑试卷"));
    EXPECT_EQ(mode, QString());
    EXPECT_EQ(paper, QStringLiteral("P1"));
    // The editor recounts once it is open: the home window does not wait for it.
    EXPECT_EQ(storedWhenOpened, 0);

    // Without a current paper the editor gets no number.
    KvoMain::CurrentUser.试卷号 = QStringLiteral(" ");
    click(QStringLiteral("dcBut编辑试卷"));
    EXPECT_EQ(paper, QString());
}

TEST_F(FrmLoginDoors, QuestionEditorNeedsAScreenOf1240By720) {
    setStandalone(QStringLiteral("试卷号 = 'P1'"));
    struct Case {
        QSize screen;
        bool opens;
    } cases[] = {{{1240, 720}, true}, {{1239, 720}, false}, {{1240, 719}, false}, {{1920, 1080}, true}};
    for (const Case& c : cases) {
        // Both records are cleared for each case, so the counts belong to that one click.
        m_opened.clear();
        m_prompts->clear();
        WindowServices::SetScreenSize(c.screen);
        click(QStringLiteral("dcBut录入试题"));
        if (c.opens) {
            EXPECT_EQ(m_opened, QStringList{QStringLiteral("FrmTianJia")}) << c.screen.width();
            EXPECT_EQ(m_prompts->count(), 0);
        } else {
            EXPECT_TRUE(m_opened.isEmpty()) << c.screen.width() << "x" << c.screen.height();
            ASSERT_EQ(m_prompts->count(), 1);
            EXPECT_EQ(m_prompts->last().text,
                      QStringLiteral("编辑试题时，屏幕分辨率需大于1240*720。\r\n\r\n请调整屏幕分辨率！"));
            EXPECT_EQ(m_prompts->last().title, QStringLiteral("注意屏幕分辨率："));
        }
    }
}

// Three paths through the question editor door. With no paper, it refuses. With another user's
// paper, it shows a notice and then opens the editor. With a paper that no longer exists, it shows
// a read error and opens nothing.
TEST_F(FrmLoginDoors, QuestionEditorNeedsAReadableCurrentPaper) {
    QString handedId = QStringLiteral("x");
    fakeWindow(QStringLiteral("FrmTianJia"), [&handedId] { handedId = KvoMain::EditQuestionId; });

    // No paper.
    click(QStringLiteral("dcBut录入试题"));
    ASSERT_EQ(m_prompts->count(), 1);
    EXPECT_EQ(m_prompts->last().text, kNoPaperText);
    EXPECT_EQ(m_prompts->last().title, QStringLiteral("没有设置{当前试卷}！"));

    // A paper of someone else: a notice, then the editor all the same.
    m_prompts->clear();
    // EditQuestionId is preset so the test can show that the door clears it before the editor
    // opens on another user's paper.
    KvoMain::EditQuestionId = QStringLiteral("A1");
    KvoMain::CurrentUser.试卷号 = QStringLiteral("P9");
    click(QStringLiteral("dcBut录入试题"));
    ASSERT_EQ(m_prompts->count(), 1);
    EXPECT_EQ(m_prompts->last().text,
              QStringLiteral("你欲查看并修改他人的已有试卷。\r\n\r\n如要新录入自己的试题，需要先创建自己的试卷。"));
    EXPECT_EQ(m_prompts->last().title, QStringLiteral("提示:"));
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("FrmTianJia")});
    EXPECT_EQ(handedId, QString());

    // A paper that is gone.
    m_prompts->clear();
    m_opened.clear();
    KvoMain::CurrentUser.试卷号 = QStringLiteral("P7");
    click(QStringLiteral("dcBut录入试题"));
    EXPECT_TRUE(m_opened.isEmpty());
    ASSERT_EQ(m_prompts->count(), 1);
    EXPECT_EQ(m_prompts->last().text, QStringLiteral("原设置的{当前试卷}无法读取，请重新设置{当前试卷}。"));
    EXPECT_EQ(m_prompts->last().title, QStringLiteral("读{当前试卷}错误！"));
}

// The import/export door makes the same current-paper checks. Unlike the paper editor, it recounts
// before opening, so the fake window sees P1's total as 2.
TEST_F(FrmLoginDoors, ImportExportNeedsAReadableCurrentPaper) {
    int seenTotal = -1;
    fakeWindow(QStringLiteral("FrmDaoRuChu"), [&seenTotal] { seenTotal = KvoMain::CurrentPaper.总题数; });
    click(QStringLiteral("dcBut导入试题"));
    ASSERT_EQ(m_prompts->count(), 1);
    EXPECT_EQ(m_prompts->last().title, QStringLiteral("没有设置{当前试卷}！"));
    EXPECT_TRUE(m_opened.isEmpty());

    m_prompts->clear();
    KvoMain::CurrentUser.试卷号 = QStringLiteral("P7");
    click(QStringLiteral("dcBut导入试题"));
    ASSERT_EQ(m_prompts->count(), 1);
    EXPECT_EQ(m_prompts->last().title, QStringLiteral("读{当前试卷}错误！"));
    EXPECT_TRUE(m_opened.isEmpty());

    m_prompts->clear();
    KvoMain::CurrentUser.试卷号 = QStringLiteral("P1");
    click(QStringLiteral("dcBut导入试题"));
    EXPECT_EQ(m_prompts->count(), 0);
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("FrmDaoRuChu")});
    EXPECT_EQ(seenTotal, 2);  // recounted before it opens
}

TEST_F(FrmLoginDoors, HelpCompactionAndWebSite) {
    click(QStringLiteral("dcBut帮助"));
    click(QStringLiteral("dcButYaSuo"));
    // The help and compaction doors make no checks and just open their windows, in click order.
    EXPECT_EQ(m_opened, (QStringList{"FrmHelp", "FrmSuoJian"}));

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    click(QStringLiteral("dcBut联机服务"));
    KvoBanBen::VersionRecord.链接域名.clear();
    // With the link domain cleared, the web button opens nothing, so only the first click reaches
    // the catcher.
    click(QStringLiteral("dcBut联机服务"));  // no address: nothing is opened
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("https://zorvik.example.org")));
}

TEST_F(FrmLoginDoors, F1InAnyWindowOpensTheHelpOnce) {
    // The filter is installed on the application, so F1 is caught in any window: on the home
    // window's combo and on an unrelated widget alike. F2 opens nothing, and each F1 press opens
    // the help once.
    HelpKeyFilter filter;
    qApp->installEventFilter(&filter);
    QWidget other;
    other.show();
    // The key clicks go to the other widget only after it is exposed, so they reach a shown
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QTest::keyClick(control(QStringLiteral("ComboJingSai")), Qt::Key_F1);
    QTest::keyClick(&other, Qt::Key_F1);
    QTest::keyClick(&other, Qt::Key_F2);
    qApp->removeEventFilter(&filter);
    EXPECT_EQ(m_opened, (QStringList{"FrmHelp", "FrmHelp"}));
}

TEST_F(FrmLoginDoors, RemoteDoorsAreRefusedWhenTheComputerGoesOffline) {
    home();
    // The buttons were enabled by the last activation while online, so each click must check the
    // network itself. A refusal gives one prompt, leaves the busy indicator hidden and leaves no
    // override cursor set.
    m_online = false;  // gone since the last activation: the buttons are still enabled
    for (const char* button : {"dcBut服务器", "dcBut注册", "dcBut上传试题", "dcBut下载试题", "dcBut在线考试"}) {
        m_prompts->clear();
        click(QString::fromUtf8(button));
        ASSERT_EQ(m_prompts->count(), 1) << button;
        EXPECT_EQ(m_prompts->last().text, kOffline) << button;
        EXPECT_FALSE(control(QStringLiteral("LabelJiaZai"))->isVisible()) << button;
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << button;
    }
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(FrmLoginDoors, RemoteDoorsAreRefusedWhenTheServerDoesNotAnswer) {
    // The server address is one that does not answer, and a session is started before the remote
    // doors are clicked. Each of these doors then probes the server and refuses.
    useServer(QStringLiteral("host=127.0.0.1 port=9 dbname=PvnRiRe100 user=pvn connect_timeout=2"));
    KvoSqlKu::StartSession(QString(64, QLatin1Char('0')));
    for (const char* button : {"dcBut注册", "dcBut上传试题", "dcBut下载试题", "dcBut在线考试"}) {
        m_prompts->clear();
        click(QString::fromUtf8(button));
        // The probe's own message, then the shared text.
        ASSERT_EQ(m_prompts->count(), 2) << button;
        EXPECT_EQ(m_prompts->last().text, KvoSqlKu::RemoteErrorText) << button;
        EXPECT_FALSE(control(QStringLiteral("LabelJiaZai"))->isVisible()) << button;
    }
    EXPECT_TRUE(m_opened.isEmpty());
    // The server choice needs no answer from the server.
    click(QStringLiteral("dcBut服务器"));
    // Choosing a server opens FrmCnnLocal even though the server gives no answer.
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("FrmCnnLocal")});
}

TEST_F(FrmLoginDoors, RemoteDoorsOpenByTheLoginStateWhenTheServerAnswers) {
    // Needs PgFixture's server and points both connections at it.
    ZV_REQUIRE_PG();
    useServer(PgFixture::conninfo());
    // While a remote window is shown the busy indicator stays on beneath it.
    QList<bool> busy;
    // Each fake remote window records, at the moment it opens, whether the busy label and the
    // animation are both visible with the waiting text. Seven openings happen before the check at
    // the end of the logged-in part: four logged out and three logged in.
    for (const char* name : {"FrmYcZhuCe", "FrmYcUser1", "FrmShiJuanUp", "FrmXiaZaiSJ", "FrmKsDengLu"}) {
        fakeWindow(QString::fromUtf8(name), [this, &busy] {
            busy << (control(QStringLiteral("LabelJiaZai"))->isVisible() &&
                     control(QStringLiteral("AniGIF3"))->isVisible() &&
                     text(QStringLiteral("LabelJiaZai")) == QStringLiteral("正跑呢，请稍等 ..."));
        });
    }
    // Not logged in: every account door leads to the login window.
    click(QStringLiteral("dcBut注册"));
    click(QStringLiteral("dcBut上传试题"));
    click(QStringLiteral("dcBut下载试题"));
    click(QStringLiteral("dcBut在线考试"));
    // Logged out, the three account doors lead to FrmYcZhuCe, and the online exam door leads to
    // FrmKsDengLu.
    EXPECT_EQ(m_opened, (QStringList{"FrmYcZhuCe", "FrmYcZhuCe", "FrmYcZhuCe", "FrmKsDengLu"}));

    // Logged in as a user with a paper of his own.
    m_opened.clear();
    // A session is started and the user is set to P9's owner id. The activation then relabels
    // dcBut注册 and sends the account doors to their own windows.
    KvoSqlKu::StartSession(QString(64, QLatin1Char('0')));
    KvoMain::CurrentUser.用户号 = QStringLiteral("li02");
    activate();
    EXPECT_EQ(text(QStringLiteral("dcBut注册")), QStringLiteral("远程编辑"));
    click(QStringLiteral("dcBut注册"));
    click(QStringLiteral("dcBut上传试题"));
    click(QStringLiteral("dcBut下载试题"));
    EXPECT_EQ(m_opened, (QStringList{"FrmYcUser1", "FrmShiJuanUp", "FrmXiaZaiSJ"}));
    EXPECT_EQ(m_prompts->count(), 0);
    // Every one of the seven openings saw the busy indicator. Afterwards the indicator is hidden,
    // its label shows the finished text and the cursor is restored.
    EXPECT_FALSE(busy.contains(false));
    EXPECT_EQ(busy.size(), 7);
    EXPECT_FALSE(control(QStringLiteral("LabelJiaZai"))->isVisible());
    EXPECT_EQ(text(QStringLiteral("LabelJiaZai")), QStringLiteral("加载完毕了！"));
    EXPECT_FALSE(control(QStringLiteral("AniGIF3"))->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // A user without a paper of his own has nothing to upload.
    m_opened.clear();
    // This user owns no local paper. At level 7 upload is refused with one prompt; at level 8 the
    // same click opens FrmShiJuanUp.
    KvoMain::CurrentUser.用户号 = QStringLiteral("zhao03");
    KvoMain::CurrentUser.信誉度 = 7;
    click(QStringLiteral("dcBut上传试题"));
    EXPECT_TRUE(m_opened.isEmpty());
    ASSERT_EQ(m_prompts->count(), 1);
    EXPECT_EQ(m_prompts->last().text, QStringLiteral("本地[试卷库]中没有你可上传的试卷，请进行其它操作！\r\n\r\n"
                                                     "请尝试执行{编辑试卷}--[把单机试题全归属给注册用户]命令！"));
    // From level 8 every local paper may be uploaded.
    KvoMain::CurrentUser.信誉度 = 8;
    click(QStringLiteral("dcBut上传试题"));
    EXPECT_EQ(m_opened, QStringList{QStringLiteral("FrmShiJuanUp")});
}

TEST_F(FrmLoginDoors, HiddenDoorsOpenOnlyForTheAdministratorsOfTheSettings) {
    // The administrator ids come only from these two variables. Together with each case's user id
    // and level, they decide whether a hidden label opens its window.
    qputenv("ZORVIK_SUPER_ADMIN", "chief01");
    qputenv("ZORVIK_ADMIN", "aide02");
    m_online = false;  // the hidden doors ask neither the network nor the server
    struct Case {
        const char* user;
        int level;
        const char* label;
        const char* opens;  // "" for nothing
    } cases[] = {
        {"chief01", 8, "LabelJingSai", "FrmKvoSQL"},
        {"chief01", 7, "LabelJingSai", ""},
        {"aide02", 9, "LabelJingSai", ""},
        {"chief01", 7, "Lab用户", "FrmGeShi"},
        {"aide02", 1, "Lab用户", "FrmGeShi"},
        {"aide02", 1, "LabUser", "FrmYcZhuCe"},
        {"chief01", 7, "Lab信誉", "FrmFar"},
        {"aide02", 1, "LabXYD", "FrmHelp"},
        {"CHIEF01", 9, "Lab用户", ""},  // ids compare with their case
        {"zvadmin", 9, "Lab用户", ""},  // the built-in default no longer counts
        {"zvguan", 9, "LabXYD", ""},
        {"单机用户", 9, "Lab信誉", ""},
    };
    home();
    for (const Case& c : cases) {
        m_opened.clear();
        KvoMain::CurrentUser.用户号 = QString::fromUtf8(c.user);
        KvoMain::CurrentUser.信誉度 = c.level;
        click(QString::fromUtf8(c.label));
        // An empty opens string stands for nothing opened.
        const QStringList expected = *c.opens ? QStringList{QString::fromUtf8(c.opens)} : QStringList{};
        EXPECT_EQ(m_opened, expected) << c.user << " " << c.level << " " << c.label;
    }
    // Across all cases no prompt appears, so a refused hidden door stays silent.
    EXPECT_EQ(m_prompts->count(), 0);
}

// Closing the home window ends the program, and the remote session with it on the server.
TEST_F(FrmLoginDoors, ClosingTheHomeWindowLogsTheRemoteUserOut) {
    ZV_REQUIRE_PG();
    // Old sessions and the test user are removed first, so the session count starts at zero. The
    // password is stored through zv_hash_password, so logging in with the plain password returns
    // 1.
    ASSERT_TRUE(PgFixture::adminExec(
        "DELETE FROM zv_session; DELETE FROM 用户表 WHERE 用户号 = 'Leaver';"
        "INSERT INTO 用户表 (用户号, 密码, 信誉度) VALUES ('Leaver', zv_hash_password('Secret1'), 3);"));
    useServer(PgFixture::conninfo());
    home();
    ASSERT_EQ(KvoYongHu::LoginRemoteUser(QStringLiteral("Leaver"), QStringLiteral("Secret1")), 1);
    // The test sets the logged-in flag itself; closing the home window must clear it.
    KvoSqlKu::RemoteLoggedIn = true;
    // A separate connection with the administrator's conninfo counts the server's session rows
    // independently of the program's own connection.
    db::RemoteDb owner(PgFixture::adminConninfo());
    ASSERT_EQ(owner.query("SELECT count(*) FROM zv_session WHERE 用户号 = 'Leaver'").scalar().toInt(), 1);
    // Closing the home window must both clear the flag and remove the user's session row on the
    // server.
    home().close();
    EXPECT_FALSE(KvoSqlKu::RemoteLoggedIn);
    EXPECT_EQ(owner.query("SELECT count(*) FROM zv_session WHERE 用户号 = 'Leaver'").scalar().toInt(), 0);
}
