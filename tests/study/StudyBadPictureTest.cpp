// Pictures that cannot be read, or are very large, in the study view: a question never shows
// the picture of the question before it, and a large picture is decoded at the size shown
// (bench_study's BM_StudyLargePicture measures how long a 9000 x 9000 one takes).
#include "StudyFixture.h"

namespace {

class StudyBadPictureTest : public StudyFixture {
protected:
    void addPicture(const char* id, int order, db::Value bytes) {
        StudyQuestion q;
        q.发表号 = QString::fromLatin1(id);
        q.性质 = 4;  // beside a large picture
        q.排序 = order;
        q.图片 = "jpg";
        q.位图 = std::move(bytes);
        add(q);
    }
    QPixmap shown() { return pic(1)->imageView()->pixmap(); }
    static bool isBlue(const QColor& c) { return c.isValid() && c.blue() > 200 && c.red() < 60 && c.green() < 60; }
    QColor shownColour() {
        const QPixmap pm = shown();
        return pm.isNull() ? QColor() : pm.toImage().pixelColor(pm.width() / 2, pm.height() / 2);
    }
    static QByteArray bigJpeg(int side) {
        QImage image(side, side, QImage::Format_Grayscale8);
        image.fill(200);
        return PictureBytes(image, "JPG", 50);
    }
};

TEST_F(StudyBadPictureTest, NoQuestionShowsThePictureBeforeIt) {
    const QByteArray blue = picture(Qt::blue, "JPG", QSize(200, 150));
    const QByteArray red = picture(Qt::red, "JPG", QSize(200, 150));
    // A JPEG whose header claims 60000 x 60000 pixels but holds the data of a small one.
    QByteArray huge = red;
    const int sof = huge.indexOf("\xff\xc0");
    ASSERT_GT(sof, 0);
    huge[sof + 5] = char(0xEA), huge[sof + 6] = char(0x60), huge[sof + 7] = char(0xEA), huge[sof + 8] = char(0x60);
    const struct {
        const char* what;
        QByteArray bytes;
    } bad[] = {
        {"corrupt", QByteArray(4000, '\x5a')},
        {"truncated", red.left(120)},
        {"empty", QByteArray("")},
        {"header of 60000 x 60000 pixels", huge},
    };
    int order = 0;
    for (const auto& b : bad) {
        addPicture("A", ++order, blue);
        addPicture(b.what, ++order, b.bytes);
        open();
        ASSERT_TRUE(isBlue(shownColour()));
        m_view->MoveNext();
        SCOPED_TRACE(b.what);
        EXPECT_EQ(m_view->QuestionId(), QString::fromLatin1(b.what));
        // Nothing, or what the broken file itself holds: never the blue picture before it.
        const QColor now = shownColour();
        EXPECT_FALSE(isBlue(now)) << now.name().toStdString();
        m_view.reset();
        m_db.exec(QStringLiteral("DELETE FROM 总题库"));
    }
}

TEST_F(StudyBadPictureTest, ALargePictureIsShownDecodedAtTheSizeShown) {
    addPicture("A", 1, picture(Qt::blue, "JPG", QSize(200, 150)));
    addPicture("B", 2, bigJpeg(9000));
    open();
    m_view->MoveNext();
    const QPixmap pm = shown();
    ASSERT_FALSE(pm.isNull()) << "the 9000 x 9000 picture is shown";
    // Never larger than the magnified view of the control.
    EXPECT_LE(pm.width(), qCeil(pic(1)->PvnWidth9() * 1.6) + 1);
    EXPECT_LE(pm.height(), qCeil(pic(1)->PvnHeight9() * 1.6) + 1);
    EXPECT_GE(pm.width(), pic(1)->width());
    EXPECT_EQ(qGray(pm.toImage().pixel(pm.width() / 2, pm.height() / 2)), 200);
}

}  // namespace
