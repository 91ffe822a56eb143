// Pictures of the study view for a person to look at, written only when asked for:
//   ZORVIK_STUDY_SHOTS=/tmp/shots QT_QPA_PLATFORM=xcb
//     xvfb-run -a -s "-screen 0 1920x1080x24" build/tests/test_study --gtest_filter='StudyScreenshot*'
// Each view is drawn unanswered and answered, as the widget renders itself and as the screen
// shows it.
#include "StudyFixture.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>

namespace {

class StudyScreenshotTest : public StudyFixture {
protected:
    // The skip comes before the fixture's SetUp, so no program folder is built when the variable
    // is unset. mkpath then creates the target folder, nested folders included.
    void SetUp() override {
        m_dir = qEnvironmentVariable("ZORVIK_STUDY_SHOTS");
        if (m_dir.isEmpty()) GTEST_SKIP() << "set ZORVIK_STUDY_SHOTS to a folder to write the screenshots";
        StudyFixture::SetUp();
        QDir().mkpath(m_dir);
    }

    // A diagram-like picture: a gradient, a few shapes and a caption.
    static QByteArray diagram() {
        // A 640×480 gradient, a circle with its radius, a filled triangle and a caption, encoded
        // as JPG at quality 90. The question's picture then looks like a drawing rather than a
        // solid colour.
        QImage image(640, 480, QImage::Format_RGB32);
        QPainter p(&image);
        QLinearGradient g(0, 0, 640, 480);
        g.setColorAt(0, QColor(250, 245, 225));
        g.setColorAt(1, QColor(200, 225, 250));
        p.fillRect(image.rect(), g);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(30, 60, 120), 4));
        p.drawEllipse(QPointF(220, 240), 140, 140);
        p.drawLine(QPointF(220, 240), QPointF(360, 240));
        p.setBrush(QColor(220, 80, 60));
        p.drawPolygon(QPolygonF({QPointF(420, 360), QPointF(600, 360), QPointF(510, 140)}));
        p.setFont(QFont(QStringLiteral("Noto Sans CJK SC"), 28));
        p.drawText(QRectF(0, 400, 640, 70), Qt::AlignCenter, QStringLiteral("图 1  圆与三角形"));
        p.end();
        return PictureBytes(image, "JPG", 90);
    }

    void shoot(const QString& name) {
        // The wait for exposure and the processed events let the pending layout and paint finish.
        // The view's own rendering is saved as name.png, and under xcb the whole screen (window 0)
        // is also saved as name-screen.png.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        QApplication::processEvents();
        const QString file = m_dir + QLatin1Char('/') + name;
        ASSERT_TRUE(m_view->grab().save(file + QStringLiteral(".png"))) << file.toStdString();
        QScreen* screen = QGuiApplication::primaryScreen();
        if (screen && QGuiApplication::platformName() == u"xcb") {
            ASSERT_TRUE(screen->grabWindow(0).save(file + QStringLiteral("-screen.png")));
        }
        // A picture under 10000 bytes fails the test.
        EXPECT_GT(QFileInfo(file + QStringLiteral(".png")).size(), 10000);
    }

    QString m_dir;
};

TEST_F(StudyScreenshotTest, SingleChoiceWithPictureAt1024x768) {
    // These settings override the fixture's 1920×1080 level, 10-second competition time and screen
    // size, so the view lays out as it would on a 1024×768 screen.
    setLevel(KvoSetWeiZhi::LayoutLevel::Screen1024x768);
    KvoSetWeiZhi::SetCompetitionSeconds(60);
    WindowServices::SetScreenSize(QSize(1024, 768));
    StudyQuestion q;
    q.发表号 = u"Q1"_qs;
    q.性质 = 2;
    q.问题 = u"如图所示，圆的半径为 r，下列关于圆面积 S 的说法中，正确的是哪一项？"_qs;
    q.选A = u"S = 2πr"_qs;
    q.选B = u"S = πr²"_qs;
    q.选C = u"S = πd"_qs;
    q.选D = u"S = r²"_qs;
    q.选E = u"以上都不对"_qs;
    q.答案 = "B";
    q.解答 = u"圆的面积等于圆周率乘以半径的平方，即 S = πr²；2πr 是圆的周长。"_qs;
    q.图片 = "jpg";
    q.位图 = diagram();
    add(q);
    open();
    shoot(u"study-1024-single"_qs);
    // Ticking A, not the stored answer B, answers the question before the second shot.
    click(letter(u'A'));
    shoot(u"study-1024-single-answered"_qs);
}

TEST_F(StudyScreenshotTest, FillInAt1920x1080) {
    setLevel(KvoSetWeiZhi::LayoutLevel::Screen1920x1080);
    StudyQuestion q;
    q.发表号 = u"Q1"_qs;
    q.性质 = 14;
    q.问题 = u"填空题：中华人民共和国成立于______年；一年有______个月。（答案之间用逗号隔开）"_qs;
    q.答案 = "194912";
    q.解答 = u"中华人民共和国于1949年10月1日成立；一年有12个月。"_qs;
    add(q);
    KvoMain::CurrentUser.信誉度 = 9;
    open();
    // The typed answer mixes full-width digits with a comma. The shot shows it in the answer box
    // before it is submitted.
    child<RichTextBox>(u"TextHuiDa"_qs)->setText(u"１９４９，12"_qs);
    shoot(u"study-1920-fillin"_qs);
    // dcButHuiDa submits the typed answer, so the second shot shows the answered fill-in view.
    click(button("dcButHuiDa"));
    shoot(u"study-1920-fillin-answered"_qs);
}

}  // namespace
