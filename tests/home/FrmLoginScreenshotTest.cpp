// Pictures of the home window for a person to look at, written only when asked for:
//   ZORVIK_HOME_SHOTS=/tmp/shots QT_QPA_PLATFORM=xcb
//     xvfb-run -a -s "-screen 0 1280x800x24" build/tests/test_home --gtest_filter='FrmLoginScreenshot*'
// The window follows the real screen (its study-size options do). Beside each picture a text
// lists every control as it is built (name, class, place, font, colours, text, tip, state and
// stacking), so that two builds of the window can be compared line by line as well.
#include "HomeFixture.h"

#include "widgets/KvoPicGif.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMovie>
#include <QScreen>
#include <QTextStream>

namespace {

class FrmLoginScreenshot : public HomeFixture {
protected:
    void SetUp() override {
        m_dir = qEnvironmentVariable("ZORVIK_HOME_SHOTS");
        if (m_dir.isEmpty()) GTEST_SKIP() << "set ZORVIK_HOME_SHOTS to a folder to write the screenshots";
        HomeFixture::SetUp();
        WindowServices::SetScreenSize(QSize());  // the real screen
        QDir().mkpath(m_dir);
        const QSize screen = WindowServices::ScreenSizePixels();
        m_prefix = QStringLiteral("%1/home-%2x%3-").arg(m_dir).arg(screen.width()).arg(screen.height());
    }

    // The animations stand still on their first frame, so that two pictures compare.
    void stillAnimations() {
        for (AniGifView* view : home().findChildren<AniGifView*>()) {
            view->stop();
            if (QMovie* movie = view->movie()) movie->jumpToFrame(0);
        }
    }

    void dump(const QString& file) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QTextStream s(&out);
        int index = 0;
        for (QObject* child : home().children()) {
            auto* w = qobject_cast<QWidget*>(child);
            if (!w) continue;
            const QPalette pal = w->palette();
            s << index++ << ' ' << w->metaObject()->className() << ' ' << w->objectName() << " geo=" << w->x() << ','
              << w->y() << ',' << w->width() << 'x' << w->height() << " font=" << w->font().toString()
              << " fg=" << pal.color(QPalette::Active, QPalette::WindowText).name()
              << " btn=" << pal.color(QPalette::Active, QPalette::ButtonText).name() << " visible=" << w->isVisible()
              << " enabled=" << w->isEnabled() << " cursor=" << w->cursor().shape() << " focus=" << w->focusPolicy()
              << " tip=" << w->toolTip();
            if (auto* l = qobject_cast<QLabel*>(w))
                s << " text=" << l->text() << " align=" << l->alignment() << " wrap=" << l->wordWrap()
                  << " format=" << l->textFormat();
            if (auto* b = qobject_cast<QAbstractButton*>(w))
                s << " text=" << b->text() << " checked=" << b->isChecked();
            if (auto* b = qobject_cast<QPushButton*>(w)) s << " default=" << b->autoDefault() << b->isDefault();
            s << '\n';
        }
    }

    void shoot(const QString& name) {
        FrmLogin& w = home();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        stillAnimations();
        QApplication::processEvents();
        const QString file = m_prefix + name;
        ASSERT_TRUE(w.grab().save(file + QStringLiteral(".png"))) << file.toStdString();
        dump(file + QStringLiteral(".txt"));
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen && QGuiApplication::platformName() == u"xcb") {
            ASSERT_TRUE(screen->grabWindow(0).save(file + QStringLiteral("-screen.png")));
        }
        EXPECT_GT(QFileInfo(file + QStringLiteral(".png")).size(), 10000);
    }

    QString m_dir;
    QString m_prefix;
};

}  // namespace

TEST_F(FrmLoginScreenshot, TheWindowInItsStates) {
    addPaper(QStringLiteral("P1"), QStringLiteral("代数基础"), QStringLiteral("单机用户"), 1, QStringLiteral("0102"), 5,
             2);
    addQuestion({QStringLiteral("Q1"), QStringLiteral("P1"), 10});
    fakeAllWindows();

    // Without a paper: the range's counts.
    shoot(QStringLiteral("range"));

    // The paper list open.
    click(QStringLiteral("Lab标题"));
    auto* list = control<QListWidget>(QStringLiteral("ListTop"));
    ASSERT_TRUE(list && QTest::qWaitFor([list] { return list->count() > 0; }, 30000));
    shoot(QStringLiteral("list"));

    // A current paper.
    KvoMain::CurrentUser.试卷号 = QStringLiteral("P1");
    KvoLocal::LoadCurrentPaper(QStringLiteral("P1"));
    click(QStringLiteral("Lab标题"));
    activate();
    shoot(QStringLiteral("paper"));

    // The busy indicator while a remote door's window is shown.
    fakeWindow(QStringLiteral("FrmCnnLocal"), [this] { shoot(QStringLiteral("busy")); });
    click(QStringLiteral("dcBut服务器"));

    // Logged in remotely, and then offline.
    KvoSqlKu::StartSession(QString(64, QLatin1Char('0')));
    KvoMain::CurrentUser.信誉度 = 7;
    activate();
    shoot(QStringLiteral("remote"));
    KvoSqlKu::RemoteLoggedIn = false;
    m_online = false;
    activate();
    shoot(QStringLiteral("offline"));
}
