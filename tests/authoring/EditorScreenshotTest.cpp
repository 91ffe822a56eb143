// Pictures of the question editor for a person to look at, written only when asked for:
//   ZORVIK_EDITOR_SHOTS=/tmp/shots QT_QPA_PLATFORM=xcb
//     xvfb-run -a -s "-screen 0 1280x800x24" build/tests/test_authoring --gtest_filter='EditorScreenshot*'
#include "EditorFixture.h"

#include <QDir>
#include <QPainter>
#include <QScreen>

namespace {

// Each test here writes PNGs of the question editor into the folder named by ZORVIK_EDITOR_SHOTS
// and is skipped when that variable is empty.
class EditorScreenshotTest : public EditorFixture {
protected:
    void SetUp() override {
        m_dir = qEnvironmentVariable("ZORVIK_EDITOR_SHOTS");
        // The skip comes before EditorFixture::SetUp, so without the variable no fixture setup
        // runs at all.
        if (m_dir.isEmpty()) GTEST_SKIP() << "set ZORVIK_EDITOR_SHOTS to a folder to write the screenshots";
        EditorFixture::SetUp();
        // mkpath makes any missing parent folders and succeeds when the folder already exists.
        QDir().mkpath(m_dir);
    }
    // A diagram-like picture.
    static QByteArray diagram() {
        // The circle has radius 140 around (220,240), so the line to (360,240) is its radius
        // (220+140).
        QImage image(640, 480, QImage::Format_RGB32);
        image.fill(QColor(235, 242, 250));
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(30, 60, 120), 4));
        p.drawEllipse(QPoint(220, 240), 140, 140);
        p.drawLine(220, 240, 360, 240);
        p.setBrush(QColor(220, 90, 70));
        p.drawPolygon(QPolygon({QPoint(450, 110), QPoint(560, 370), QPoint(340, 370)}));
        // Painting is ended before the image is encoded, so the bytes hold the finished picture.
        p.end();
        return PictureBytes(image, "PNG");
    }
    // Each shot gives two files: name.png from the widget's own rendering, and name-screen.png of
    // the whole screen when a primary screen exists.
    void shoot(const QString& name) {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window()));
        // Pending layout and paint events run first, so the grab shows the current state.
        QApplication::processEvents();
        window()->grab().save(m_dir + QLatin1Char('/') + name + QStringLiteral(".png"));
        if (QScreen* s = QGuiApplication::primaryScreen())
            s->grabWindow(0).save(m_dir + QLatin1Char('/') + name + QStringLiteral("-screen.png"));
    }
    QString m_dir;
};

TEST_F(EditorScreenshotTest, FiveChoicePictureQuestionAt1280x800) {
    QuestionRecord q = addQuestion(1, 4, QStringLiteral("B"));
    q.问题 = rtf(QStringLiteral("如图所示，圆的半径为 r，下列关于圆面积 S 的说法中，正确的是哪一项？"));
    q.选A = rtf(QStringLiteral("S = 2πr"));
    q.选B = rtf(QStringLiteral("S = πr²"));
    q.选C = rtf(QStringLiteral("S = πd"));
    q.选D = rtf(QStringLiteral("S = r²"));
    q.选E = rtf(QStringLiteral("以上都不对"));
    q.解答 = rtf(QStringLiteral("圆的面积等于圆周率乘以半径的平方。"));
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), q));
    // The picture goes under the question's 发表号 as picture 1, using the longer picture timeout.
    ASSERT_TRUE(KvoQuestionStore::SavePicture(KvoBiaoZhun::LocalCall(db::LocalDb::kPictureTimeoutMs), q.发表号, 1, "png", diagram()));
    addQuestion(2, 2);
    WindowServices::SetScreenSize(QSize(1280, 800));
    open();
    shoot(QStringLiteral("editor-picture-five"));
    click("cmdEdit");
    click("dcBut显示解答");
    shoot(QStringLiteral("editor-picture-five-explanation"));
    // Cancel leaves editing before cmdNext moves on to the second question.
    click("cmdCancel");
    click("cmdNext");
    shoot(QStringLiteral("editor-stacked"));
}

TEST_F(EditorScreenshotTest, FillInAndKnowledgeAt1920x1080) {
    QuestionRecord q = addQuestion(1, 14, QStringLiteral("1949，12"));
    q.问题 = rtf(QStringLiteral("填空题：中华人民共和国成立于______年；一年有______个月。"));
    q.解答 = rtf(QStringLiteral("中华人民共和国于1949年10月1日成立；一年有12个月。"));
    ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), q));
    addQuestion(2, 0, QStringLiteral("E"));
    WindowServices::SetScreenSize(QSize(1920, 1080));
    open();
    shoot(QStringLiteral("editor-1920-fillin"));
    click("cmdEdit");
    // At this size the explanation is shown through CommXianShi rather than dcBut显示解答.
    click("CommXianShi");
    shoot(QStringLiteral("editor-1920-fillin-explanation"));
    click("cmdCancel");
    click("cmdNext");
    shoot(QStringLiteral("editor-1920-knowledge"));
}

}  // namespace
