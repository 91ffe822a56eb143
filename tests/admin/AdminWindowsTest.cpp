// The registration of the administrator windows: each door name opens its real window
// modally; and pictures of the three windows, written only when asked for:
//   ZORVIK_ADMIN_SHOTS=/tmp/shots QT_QPA_PLATFORM=xcb
//     xvfb-run -a -s "-screen 0 1280x1024x24" build/tests/test_admin --gtest_filter='AdminWindows*'
#include "AdminFixture.h"

#include "admin/AdminWindows.h"
#include "admin/KvoSuoJian.h"
#include "home/FrmLogin.h"
#include "widgets/WindowRegistry.h"

#include <QDir>
#include <QTimer>

namespace {

class AdminWindowsTest : public AdminFixture {
protected:
    void SetUp() override {
        AdminFixture::SetUp();
        signInAsTopAdministrator();
        RegisterAdminWindows();
    }
    void TearDown() override {
        for (const char* name : {"FrmGeShi", "FrmKvoSQL", "FrmSuoJian"})
            WindowRegistry::Unregister(QString::fromLatin1(name));
        AdminFixture::TearDown();
    }
    // Opens the door and returns the modal window that came up (closed again at once).
    QString openDoor(const QString& name, const QString& shotFile = QString()) {
        QString shown;
        QTimer::singleShot(0, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal) return;
            shown = modal->objectName() + QLatin1Char('|') + modal->windowTitle();
            if (!shotFile.isEmpty()) modal->grab().save(shotFile);
            modal->close();
        });
        EXPECT_TRUE(WindowRegistry::Open(name, nullptr));
        return shown;
    }
};

TEST_F(AdminWindowsTest, EachDoorOpensItsWindowModally) {
    EXPECT_EQ(openDoor(QStringLiteral("FrmGeShi")),
              QStringLiteral("FrmGeShi| 测试并设置：导出RTF试题时，所用标题的格式串"));
    EXPECT_EQ(openDoor(QStringLiteral("FrmKvoSQL")), QStringLiteral("FrmKvoSQL|Kvo 专用数据库管理界面"));
    EXPECT_EQ(openDoor(QStringLiteral("FrmSuoJian")), QStringLiteral("FrmSuoJian| 优 化 数 据 库"));
}

// The compact door is used with the home window open beneath: it holds no connection of its own.
TEST_F(AdminWindowsTest, CompactionRunsWithTheHomeWindowOpen) {
    m_db.close();
    FrmLogin::SetOnlineProbe([] { return false; });
    {
        FrmLogin home;
        home.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&home));
        EXPECT_EQ(KvoSuoJian::CompactByCopy(KvoMain::DatabaseFile, KvoMain::DatabasePassword), QString());
        EXPECT_EQ(KvoSuoJian::CompactInPlace(KvoMain::DatabaseFile, KvoMain::DatabasePassword), QString());
    }
    FrmLogin::SetOnlineProbe({});
}

TEST_F(AdminWindowsTest, Screenshots) {
    const QString dir = qEnvironmentVariable("ZORVIK_ADMIN_SHOTS");
    if (dir.isEmpty()) GTEST_SKIP() << "set ZORVIK_ADMIN_SHOTS to a folder to write the screenshots";
    QDir().mkpath(dir);
    for (const char* name : {"FrmGeShi", "FrmKvoSQL", "FrmSuoJian"})
        openDoor(QString::fromLatin1(name),
                 dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png"));
}

}  // namespace
