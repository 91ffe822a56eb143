// Pictures of the paper editor for a person to look at, written only when asked for:
//   ZORVIK_AUTHORING_SHOTS=/tmp/shots QT_QPA_PLATFORM=xcb
//     xvfb-run -a -s "-screen 0 1280x800x24" build/tests/test_authoring --gtest_filter='PaperEditorScreenshot*'
// The editor browsing a paper and adding one, as the widget renders itself and as the screen
// shows it.
#include "PaperEditorFixture.h"

#include <QDir>
#include <QFileInfo>
#include <QScreen>

namespace {

class PaperEditorScreenshotTest : public PaperEditorFixture {
protected:
    void SetUp() override {
        m_dir = qEnvironmentVariable("ZORVIK_AUTHORING_SHOTS");
        if (m_dir.isEmpty()) GTEST_SKIP() << "set ZORVIK_AUTHORING_SHOTS to a folder to write the screenshots";
        PaperEditorFixture::SetUp();
        QDir().mkpath(m_dir);
    }
    void shoot(const QString& name) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window()));
        QApplication::processEvents();
        const QString file = m_dir + QLatin1Char('/') + name;
        ASSERT_TRUE(window().grab().save(file + QStringLiteral(".png"))) << file.toStdString();
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen && QGuiApplication::platformName() == u"xcb") {
            ASSERT_TRUE(screen->grabWindow(0).save(file + QStringLiteral("-screen.png")));
        }
        EXPECT_GT(QFileInfo(file + QStringLiteral(".png")).size(), 10000);
    }
    QString m_dir;
};

}  // namespace

TEST_F(PaperEditorScreenshotTest, BrowsingAndAdding) {
    addPaper("abcK1PD201", "初中数学 一元二次方程 单元练习", "abc", 10);
    addPaper("abcK1PD202", "安全生产知识 第一套", "other", 20);
    run("UPDATE 试卷库 SET 位置 = '0101', 阶段 = '02', 类别 = '0102', 性质 = '2', 难度 = '3', 位关联 = '某某中学',"
        " 备注 = '共四十题，限时六十分钟。', 总题数 = 40, 单选题数 = 30, 判断题数 = 10, 图片题数 = 4, 审核员 = '管理员'");
    addQuestion("单机用户Q", "x", 0, "单机用户");
    window().move(40, 40);
    shoot("paper-editor-browse");
    click("cmdAdd");
    shoot("paper-editor-add");
}
