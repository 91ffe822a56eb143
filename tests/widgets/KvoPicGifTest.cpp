// The picture and media control: routing of file types, zoom states and the PvnShowOk contract,
// clamps, the zoom buttons, panning a magnified picture and the media view.
#include "HeldPool.h"
#include "TestPictures.h"
#include "TestFiles.h"
#include "widgets/KvoPicGif.h"
#include "widgets/LongWork.h"

#include <QApplication>
#include <QAudioOutput>
#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QMediaPlayer>
#include <QMovie>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QVideoWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

// fixtures/anim.gif: three 16 x 12 frames (red, green, blue), 50 ms each, looping; made with
// ImageMagick: convert -delay 5 -size 16x12 xc:red xc:lime xc:blue -loop 0 anim.gif
QString fixturePath(const char* name) {
    // The fixture folder is built from the compile-time source directory, so the GIF is found
    // whatever the working directory of the test run is.
    return QStringLiteral(ZORVIK_SOURCE_DIR "/tests/widgets/fixtures/") + QString::fromLatin1(name);
}

// A folder of small media files made for the test run.
class MediaFiles {
public:
    // Every file the tests name is written once into a temporary folder. The still pictures are
    // real encodings. movie.swf, the sound and film files and broken.jpg hold only a few bytes, so
    // the tests that use them check routing by extension and the wiring of the views, not decoding
    // or playback.
    MediaFiles() {
        picture("pic.jpg", "JPG", Qt::red);
        picture("pic2.jpg", "JPG", Qt::blue);
        picture("pic.bmp", "BMP", Qt::green);
        picture("Mixed.Jpg", "JPG", Qt::yellow);
        picture("pic.jpeg", "JPG", Qt::red);
        picture("pic.png", "PNG", Qt::cyan);
        picture("pic.tif", "TIFF", Qt::magenta);
        // The same fixture is copied under a lower-case and an upper-case extension, so the type
        // test can show that the extension's case does not matter.
        QFile::copy(fixturePath("anim.gif"), path("anim.gif"));
        QFile::copy(fixturePath("anim.gif"), path("upper.GIF"));
        // pic.jpeg exists only so that an existing file with a four-letter extension can be shown
        // to be refused; here the SWF content is never played.
        bytes("movie.swf", "FWS\x09 not a real movie");
        bytes("broken.jpg", "this is no picture");
        bytes("notes.txt", "text");
        bytes("song.mp3", "ID3 not real");
        bytes("film.avi", "RIFF not real");
        bytes("film.mpg", "not real");
        bytes("film.mov", "not real");
        wave("beep.wav");
    }
    // The files live in the QTemporaryDir, which removes them when this object is destroyed.
    // Because files() keeps it in a function-local static, that happens at program exit.
    QString path(const char* name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private:
    // Each picture is 40 x 30 and one solid colour, so any pixel a test samples, such as (5, 5) or
    // (3, 3), has the known colour. EXPECT rather than ASSERT lets the other files still be
    // written after a failure.
    void picture(const char* name, const char* format, Qt::GlobalColor color) {
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(color);
        EXPECT_TRUE(img.save(path(name), format)) << name;
    }
    // ASSERT_TRUE inside this void helper returns only from the helper, not from the constructor,
    // so one failed write does not stop the remaining files.
    void bytes(const char* name, const QByteArray& data) { ASSERT_TRUE(WriteFileBytes(path(name), data)) << name; }
    // A valid PCM wave file of 100 silent samples.
    void wave(const char* name) {
        QByteArray d;
        // Writes little-endian, lowest byte first; for example 236 becomes EC 00 00 00.
        auto u32 = [&d](quint32 v) {
            for (int i = 0; i < 4; ++i) d.append(char((v >> (8 * i)) & 0xff));
        };
        auto u16 = [&d](quint16 v) {
            d.append(char(v & 0xff));
            d.append(char(v >> 8));
        };
        // The RIFF size counts the bytes after its own 8-byte header: 4 for "WAVE", 24 for the fmt
        // chunk, 8 for the data header and 200 data bytes, which is 36 + 200.
        d.append("RIFF");
        u32(36 + 200);
        d.append("WAVEfmt ");
        u32(16);
        // The fields are format 1 (PCM) and 1 channel, then 8000 samples a second. The byte rate
        // is 16000 = 8000 x 1 channel x 2 bytes, the block alignment is 2, and samples are 16
        // bits.
        u16(1);
        u16(1);
        u32(8000);
        u32(16000);
        u16(2);
        u16(16);
        d.append("data");
        // 200 zero bytes at 2 bytes per sample give the 100 silent samples.
        u32(200);
        d.append(QByteArray(200, '\0'));
        bytes(name, d);
    }
    QTemporaryDir m_dir;
};

// The folder is built lazily on first use and shared by every test. The tests here only read these
// files or copy from them, so no test changes another's input.
const MediaFiles& files() {
    static MediaFiles f;
    return f;
}

class PicGifTest : public ::testing::Test {
protected:
    // The host window is 1700 x 1300, large enough to hold the control at the greatest size the
    // clamp test expects (1584 x 1200). The host owns pic as a Qt child, so resetting the
    // unique_ptr at the end of each test deletes both. Showing the host lets show events reach the
    // control and makes visibility checks meaningful.
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->resize(1700, 1300);
        pic = new KvoPicGif(host.get());
        pic->setObjectName(QStringLiteral("KvoPicGif1"));
        host->show();
    }
    // Normal and large sizes in pixels; the control takes the normal size.
    void sizes(int w, int h, int w9, int h9) {
        // The large sizes are set before the normal ones.
        pic->setPvnWidth9(w9);
        pic->setPvnHeight9(h9);
        pic->setPvnWidth(w);
        pic->setPvnHeight(h);
    }
    // isVisibleTo(pic) judges visibility relative to the control, so the check does not depend on
    // whether the control itself is on screen. It is false for a null pointer.
    bool shown(QWidget* w) const { return w && w->isVisibleTo(pic); }
    // findChild searches all descendants recursively by object name, so nested views are found
    // too.
    QWidget* child(const char* name) const { return pic->findChild<QWidget*>(QString::fromLatin1(name)); }

    std::unique_ptr<QWidget> host;
    KvoPicGif* pic = nullptr;
};

TEST_F(PicGifTest, ChildViewsCarryTheirNames) {
    for (const char* name : {"Command1", "Command2", "AniGIF1", "Image1", "Label1", "ShockwaveFlash1"})
        EXPECT_NE(child(name), nullptr) << name;
    // The plus and minus accessors must return the same widgets that carry the names Command1 and
    // Command2.
    EXPECT_EQ(child("Command1"), pic->plusButton());
    EXPECT_EQ(child("Command2"), pic->minusButton());
    // A new instance: ZoomInitial, the default sizes, nothing to show.
    EXPECT_EQ(pic->Gfd(), KvoPicGif::ZoomInitial);
    EXPECT_EQ(pic->PvnWidth(), 280);
    EXPECT_EQ(pic->PvnHeight9(), 738);
    EXPECT_EQ(pic->noPictureLabel()->text(), QStringLiteral("无图片"));
}

// Per the cases, a file type needs a three-letter extension on an existing file that is not a
// folder. Leading and trailing spaces are ignored, and the type comes back upper-case, so
// Mixed.Jpg gives JPG. Empty, blank, missing, folder and four-letter inputs give an empty type.
TEST_F(PicGifTest, PictureFileTypeTakesThreeLetterExtensionsOfExistingFiles) {
    const struct {
        QString path;
        QString type;
    } cases[] = {
        {files().path("pic.jpg"), "JPG"},
        {"  " + files().path("pic.bmp") + "  ", "BMP"},
        {files().path("Mixed.Jpg"), "JPG"},
        {files().path("upper.GIF"), "GIF"},
        {files().path("pic.jpeg"), ""},
        {files().path("missing.jpg"), ""},
        {QFileInfo(files().path("pic.jpg")).absolutePath(), ""},  // a folder
        {"", ""},
        {"   ", ""},
    };
    // GetPictureFileType is static, so no control is involved. The input path is printed when a
    // case fails.
    for (const auto& c : cases) EXPECT_EQ(KvoPicGif::GetPictureFileType(c.path), c.type) << c.path.toStdString();
}

// Per the cases, JPG and BMP go to the image view and GIF to the movie view. PNG and TIF go to the
// media view as pictures; SWF, sound and film files go to the media view as their own kinds.
// Anything else shows the no-picture label.
TEST_F(PicGifTest, EachTypeGoesToItsView) {
    enum View { Image, Gif, Media, NoPicture };
    const struct {
        const char* file;
        View view;
        MediaHost::Kind kind;
    } cases[] = {
        {"pic.jpg", Image, MediaHost::Kind::Empty},       {"pic.bmp", Image, MediaHost::Kind::Empty},
        {"Mixed.Jpg", Image, MediaHost::Kind::Empty},     {"anim.gif", Gif, MediaHost::Kind::Empty},
        {"upper.GIF", Gif, MediaHost::Kind::Empty},       {"pic.png", Media, MediaHost::Kind::Picture},
        {"pic.tif", Media, MediaHost::Kind::Picture},     {"movie.swf", Media, MediaHost::Kind::Flash},
        {"beep.wav", Media, MediaHost::Kind::Sound},      {"song.mp3", Media, MediaHost::Kind::Sound},
        {"film.avi", Media, MediaHost::Kind::Film},       {"film.mpg", Media, MediaHost::Kind::Film},
        {"film.mov", Media, MediaHost::Kind::Film},       {"pic.jpeg", NoPicture, MediaHost::Kind::Empty},
        {"notes.txt", NoPicture, MediaHost::Kind::Empty}, {"missing.jpg", NoPicture, MediaHost::Kind::Empty},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // All files are set on one control in turn, so each case also checks that the view used by
        // the case before is hidden again.
        pic->setPvnPicFile(files().path(c.file));
        EXPECT_EQ(shown(pic->imageView()), c.view == Image);
        EXPECT_EQ(shown(pic->gifView()), c.view == Gif);
        EXPECT_EQ(shown(pic->mediaHost()), c.view == Media);
        EXPECT_EQ(shown(pic->noPictureLabel()), c.view == NoPicture);
        // A media view exists even when it is hidden, with kind Empty.
        ASSERT_NE(pic->mediaHost(), nullptr);
        EXPECT_EQ(pic->mediaHost()->kind(), c.kind);
        // Switching files replaces the media view rather than adding another.
        EXPECT_EQ(pic->findChildren<MediaHost*>().size(), 1);  // the old media view is gone
    }
}

TEST_F(PicGifTest, ShowsTheFileAtTheControlsSizeAndKeepsThePathAsGiven) {
    sizes(200, 150, 400, 300);
    const QString padded = "  " + files().path("pic.bmp") + " ";
    // The padded path is kept verbatim in PvnPicFile. The type check trims it, so the file still
    // loads.
    pic->setPvnPicFile(padded);
    EXPECT_EQ(pic->PvnPicFile(), padded);
    EXPECT_TRUE(shown(pic->imageView()));
    // The image view sits at the origin with the normal size, 200 x 150, not the large one.
    EXPECT_EQ(pic->imageView()->geometry(), QRect(0, 0, 200, 150));
    ASSERT_FALSE(pic->imageView()->pixmap().isNull());
    EXPECT_EQ(pic->imageView()->pixmap().toImage().pixelColor(5, 5), QColor(Qt::green));

    // A picture that cannot be decoded shows nothing, never the last one.
    pic->setPvnPicFile(files().path("broken.jpg"));
    // broken.jpg passes the type check (an existing file with a three-letter extension), so it
    // reaches the image view. The failed decode must then clear the green BMP.
    EXPECT_TRUE(pic->imageView()->pixmap().isNull());
}

TEST_F(PicGifTest, EmptyPathShowsNoPictureAndUnloadsEverything) {
    sizes(200, 150, 400, 300);
    // A movie and then a pixmap are loaded first, so that clearing has both to unload.
    pic->setPvnPicFile(files().path("anim.gif"));
    ASSERT_NE(pic->gifView()->movie(), nullptr);
    pic->setPvnPicFile(files().path("pic.jpg"));
    pic->setPvnPicFile(QString());
    EXPECT_TRUE(shown(pic->noPictureLabel()));
    EXPECT_FALSE(shown(pic->imageView()));
    EXPECT_TRUE(pic->imageView()->pixmap().isNull());
    EXPECT_EQ(pic->gifView()->movie(), nullptr);
    EXPECT_FALSE(shown(pic->mediaHost()));
    // An empty movie() string means the media view holds no file.
    EXPECT_TRUE(pic->mediaHost()->movie().isEmpty());
    // "无图片" stands in the middle of the control.
    EXPECT_EQ(pic->noPictureLabel()->geometry().center(), pic->rect().center());
}

TEST_F(PicGifTest, AnimatedGifPlays) {
    pic->setPvnPicFile(files().path("anim.gif"));
    // anim.gif is the fixture described at the top: three frames of 50 ms each, looping.
    QMovie* movie = pic->gifView()->movie();
    ASSERT_NE(movie, nullptr);
    EXPECT_TRUE(movie->isValid());
    EXPECT_EQ(movie->frameCount(), 3);
    EXPECT_EQ(movie->state(), QMovie::Running);
    // The next frame comes from the movie's own timer: wait for it (the guard only ends a hang).
    QSignalSpy frames(movie, &QMovie::frameChanged);
    // The frame may already have advanced before the spy connected. If it has not, the wait of up
    // to 60 s is far longer than the 50 ms frame delay.
    EXPECT_TRUE(movie->currentFrameNumber() > 0 || frames.wait(60000));
    EXPECT_GT(movie->currentFrameNumber(), 0);
    // The movie view fills the whole control at the origin.
    EXPECT_EQ(pic->gifView()->geometry(), pic->rect());
    // Another file stops the animation.
    pic->setPvnPicFile(files().path("pic.jpg"));
    // The movie is stopped, not merely hidden behind the next view.
    EXPECT_EQ(movie->state(), QMovie::NotRunning);
    EXPECT_FALSE(shown(pic->gifView()));
}

// For Flash the media view keeps the ShockwaveFlash1 name and the control's geometry. Its label
// carries a notice, and no media player is created.
TEST_F(PicGifTest, FlashMovieShowsANoticeInItsPlace) {
    sizes(200, 150, 400, 300);
    pic->setPvnPicFile(files().path("movie.swf"));
    MediaHost* media = pic->mediaHost();
    ASSERT_NE(media, nullptr);
    EXPECT_EQ(media->objectName(), QStringLiteral("ShockwaveFlash1"));
    EXPECT_EQ(media->geometry(), QRect(0, 0, 200, 150));
    ASSERT_NE(media->label(), nullptr);
    EXPECT_TRUE(media->label()->text().contains(QStringLiteral("无法播放Flash")));
    EXPECT_TRUE(media->label()->isVisibleTo(pic));
    EXPECT_EQ(media->player(), nullptr);
}

// Each sound or film sets the player's source to the local-file URL of the path and attaches the
// view's audio output. Only films also get a video widget set as the video output. The files are
// not real media, so only the wiring is checked.
TEST_F(PicGifTest, SoundsAndFilmsAreHandedToTheMediaPlayer) {
    const struct {
        const char* file;
        bool film;
    } cases[] = {{"beep.wav", false}, {"song.mp3", false}, {"film.avi", true}, {"film.mov", true}, {"film.mpg", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        pic->setPvnPicFile(files().path(c.file));
        MediaHost* media = pic->mediaHost();
        ASSERT_NE(media->player(), nullptr);
        EXPECT_EQ(media->player()->source(), QUrl::fromLocalFile(files().path(c.file)));
        EXPECT_EQ(media->player()->audioOutput(), media->audioOutput());
        EXPECT_NE(media->audioOutput(), nullptr);
        EXPECT_EQ(media->videoWidget() != nullptr, c.film);
        if (c.film) {
            EXPECT_EQ(media->player()->videoOutput(), media->videoWidget());
            EXPECT_TRUE(media->videoWidget()->isVisibleTo(pic));
        }
    }
    // PNG pictures go to the media view too, shown as a picture.
    pic->setPvnPicFile(files().path("pic.png"));
    ASSERT_NE(pic->mediaHost()->label(), nullptr);
    // pic.png was filled cyan; (3, 3) lies inside the 40 x 30 picture as it was scaled.
    EXPECT_EQ(pic->mediaHost()->label()->pixmap().toImage().pixelColor(3, 3), QColor(Qt::cyan));
    EXPECT_EQ(pic->mediaHost()->player(), nullptr);
}

TEST_F(PicGifTest, SettersClampToTheirRanges) {
    using Set = std::function<void(KvoPicGif&, int)>;
    using Get = std::function<int(const KvoPicGif&)>;
    // Member-function pointers convert to these std::function types, with the object passed as the
    // first argument. The getters take a const control, so they must be const members. value is
    // what is set and stored is what the getter must return after clamping. Per the cases, widths
    // stay within 0..1584, heights within 0..1200, GcmdTop within ±1160 and GcmdLeft within ±1200.
    const struct {
        const char* name;
        Set set;
        Get get;
        int value;
        int stored;
    } cases[] = {
        {"PvnWidth high", &KvoPicGif::setPvnWidth, &KvoPicGif::PvnWidth, 2000, 1584},
        {"PvnWidth low", &KvoPicGif::setPvnWidth, &KvoPicGif::PvnWidth, -1, 0},
        {"PvnWidth9 high", &KvoPicGif::setPvnWidth9, &KvoPicGif::PvnWidth9, 1585, 1584},
        {"PvnHeight high", &KvoPicGif::setPvnHeight, &KvoPicGif::PvnHeight, 1201, 1200},
        {"PvnHeight9 low", &KvoPicGif::setPvnHeight9, &KvoPicGif::PvnHeight9, -7, 0},
        {"PvnHeight9 inside", &KvoPicGif::setPvnHeight9, &KvoPicGif::PvnHeight9, 1200, 1200},
        {"GcmdTop high", &KvoPicGif::setGcmdTop, &KvoPicGif::GcmdTop, 5000, 1160},
        {"GcmdTop9 low", &KvoPicGif::setGcmdTop9, &KvoPicGif::GcmdTop9, -1161, -1160},
        {"GcmdLeft low", &KvoPicGif::setGcmdLeft, &KvoPicGif::GcmdLeft, -5000, -1200},
        {"GcmdLeft9 high", &KvoPicGif::setGcmdLeft9, &KvoPicGif::GcmdLeft9, 1201, 1200},
    };
    // One control serves every case, so each clamp is checked on top of the values the cases
    // before it left.
    for (const auto& c : cases) {
        c.set(*pic, c.value);
        EXPECT_EQ(c.get(*pic), c.stored) << c.name;
    }
    // PvnWidth and PvnHeight size the control; the large sizes do not.
    pic->setPvnWidth(2000);
    pic->setPvnHeight(1201);
    pic->setPvnWidth9(300);
    EXPECT_EQ(pic->size(), QSize(1584, 1200));
}

TEST_F(PicGifTest, GfdIsReadOnly) {
    sizes(200, 150, 400, 300);
    // PvnBigPic moves the control into the large state, Gfd 2.
    pic->PvnBigPic();
    // QObject::setProperty returns false for a Q_PROPERTY that has no setter, and the value stays.
    EXPECT_FALSE(pic->setProperty("Gfd", 0));
    EXPECT_EQ(pic->Gfd(), KvoPicGif::ZoomLarge);
    EXPECT_EQ(pic->property("Gfd").toInt(), 2);
}

// Every way into a state, the PvnShowOk it raises and the state it leaves.
TEST_F(PicGifTest, ZoomStatesAndPvnShowOkCounts) {
    using Step = std::function<void(KvoPicGif&)>;
    // The helpers build Steps: a plus or minus press, loading a file by name, and running two
    // steps in order. The name captured by file() is a string literal, so it outlives the lambda.
    auto plus = [](KvoPicGif& p) { p.plusButton()->click(); };
    auto minus = [](KvoPicGif& p) { p.minusButton()->click(); };
    auto file = [](const char* name) { return [name](KvoPicGif& p) { p.setPvnPicFile(files().path(name)); }; };
    auto both = [](Step a, Step b) {
        return [a, b](KvoPicGif& p) {
            a(p);
            b(p);
        };
    };
    const Step differ = [](KvoPicGif& p) {  // normal 200 x 150, large 400 x 300
        p.setPvnWidth9(400);
        p.setPvnHeight9(300);
        p.setPvnWidth(200);
        p.setPvnHeight(150);
    };
    const Step equal = [](KvoPicGif& p) {  // normal = large = 200 x 150
        p.setPvnWidth9(200);
        p.setPvnHeight9(150);
        p.setPvnWidth(200);
        p.setPvnHeight(150);
    };
    // showOk counts only PvnShowOk raised by the action. Per the rows, a plain setter raises one
    // per dimension it changes and none when it changes nothing. A zoom call raises one per
    // dimension it changes, or one when it changes none. Magnifying does not resize and raises
    // none. gfd is the state afterwards: 0 initial, 1 normal, 2 large, 3 magnified.
    const struct {
        const char* name;
        Step setup;
        Step action;
        int showOk;
        int gfd;
        QSize size;
    } cases[] = {
        {"PvnWidth to its own value", differ, [](KvoPicGif& p) { p.setPvnWidth(200); }, 0, 0, {200, 150}},
        {"PvnWidth to a new value", differ, [](KvoPicGif& p) { p.setPvnWidth(250); }, 1, 0, {250, 150}},
        {"PvnHeight9 alone", differ, [](KvoPicGif& p) { p.setPvnHeight9(100); }, 0, 0, {200, 150}},
        {"host resizes width and height",
         differ,
         [](KvoPicGif& p) {
             // Both the width and the height change here, which gives the two PvnShowOk this row
             // expects.
             p.setControlWidth(90);
             p.setControlHeight(80);
         },
         2,
         0,
         {90, 80}},
        {"PvnBegin at the normal size", differ, &KvoPicGif::PvnBegin, 1, 1, {200, 150}},
        {"PvnBegin from the large size", both(differ, &KvoPicGif::PvnBigPic), &KvoPicGif::PvnBegin, 2, 1, {200, 150}},
        {"PvnBigPic from the normal size", differ, &KvoPicGif::PvnBigPic, 2, 2, {400, 300}},
        {"PvnBigPic at the large size", both(differ, &KvoPicGif::PvnBigPic), &KvoPicGif::PvnBigPic, 1, 2, {400, 300}},
        {"PvnBigPic with only the width to change",
         [](KvoPicGif& p) {
             p.setPvnWidth9(400);
             p.setPvnHeight9(150);
             p.setPvnWidth(200);
             p.setPvnHeight(150);
         },
         &KvoPicGif::PvnBigPic,
         1,
         2,
         {400, 150}},
        {"plus, sizes differ (GIF)", both(differ, file("anim.gif")), plus, 2, 2, {400, 300}},
        {"plus, sizes differ (JPG)", both(differ, file("pic.jpg")), plus, 2, 2, {400, 300}},
        {"plus again on a JPG magnifies", both(both(differ, file("pic.jpg")), plus), plus, 0, 3, {400, 300}},
        {"plus, equal sizes, JPG magnifies at once", both(equal, file("pic.jpg")), plus, 0, 3, {200, 150}},
        {"plus, equal sizes, not magnifiable",
         both(both(equal, file("pic.jpg")), [](KvoPicGif& p) { p.setPvnFangDa(false); }),
         plus,
         0,
         0,
         {200, 150}},
        {"minus from large, sizes differ", both(both(differ, file("anim.gif")), plus), minus, 2, 1, {200, 150}},
        {"minus from magnified, equal sizes", both(both(equal, file("pic.jpg")), plus), minus, 1, 1, {200, 150}},
        {"new file while magnified", both(both(equal, file("pic.jpg")), plus), file("pic2.jpg"), 0, 2, {200, 150}},
        {"showing the control again",
         differ,
         [](KvoPicGif& p) {
             // Hiding and showing reruns the handling once for the show.
             p.hide();
             p.show();
         },
         1,
         0,
         {200, 150}},
    };
    // Each case gets a fresh control, so no state carries over. The spy is attached after setup,
    // so only the action's signals are counted. The control is deleted at once because the host
    // outlives the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* p = new KvoPicGif(host.get());
        p->show();
        c.setup(*p);
        QSignalSpy spy(p, &KvoPicGif::PvnShowOk);
        c.action(*p);
        EXPECT_EQ(spy.count(), c.showOk);
        EXPECT_EQ(p->Gfd(), c.gfd);
        EXPECT_EQ(p->size(), c.size);
        delete p;
    }
}

// While each PvnShowOk is handled, Gfd already holds the state being entered. A handler can
// therefore place the control for that state.
TEST_F(PicGifTest, GfdHoldsTheStateBeingEnteredWhileTheHostHandlesPvnShowOk) {
    sizes(200, 150, 400, 300);
    pic->setPvnPicFile(files().path("anim.gif"));
    QList<int> seen;
    // The handler reads Gfd and moves the control, standing in for a host that places it by zoom
    // state.
    QObject::connect(pic, &KvoPicGif::PvnShowOk, [&] {
        seen.append(pic->Gfd());
        pic->move(pic->Gfd() < 2 ? QPoint(10, 20) : QPoint(0, 0));  // a host re-places it
    });
    pic->plusButton()->click();
    // With the sizes differing, plus changes both the width and the height, so two PvnShowOk
    // arrive, both seeing Gfd 2.
    EXPECT_EQ(seen, QList<int>({2, 2}));
    // The move the handler made must stick: nothing after the signal may put the control back.
    EXPECT_EQ(pic->pos(), QPoint(0, 0));
    seen.clear();
    pic->minusButton()->click();
    EXPECT_EQ(seen, QList<int>({1, 1}));
    EXPECT_EQ(pic->pos(), QPoint(10, 20));
}

// A hidden control still resizes its views and raises PvnShowOk for each changed dimension, here
// two.
TEST_F(PicGifTest, ResizeHandlingRunsWhileTheControlIsHidden) {
    sizes(200, 150, 400, 300);
    pic->hide();
    QSignalSpy spy(pic, &KvoPicGif::PvnShowOk);
    pic->PvnBigPic();
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(pic->imageView()->size(), QSize(400, 300));
    // Showing it later runs the handling once for the show, not again for the old resizes.
    spy.clear();
    // Only the show counts, one PvnShowOk; the two resizes made while hidden do not come back.
    pic->show();
    EXPECT_EQ(spy.count(), 1);
}

// One row of the button table. equal chooses between equal normal and large sizes or a larger
// large size. bianDa and fangDa are the values given to setPvnBianDa and setPvnFangDa. The last
// four fields are the expected Gfd and the expected button state.
struct ButtonCase {
    const char* name;
    const char* file;
    bool equal;
    bool bianDa;
    bool fangDa;
    int pluses;  // presses of plus before looking
    int gfd;
    bool plusShown;
    bool plusEnabled;
    bool minusShown;
};

TEST_F(PicGifTest, ZoomButtonsByTypeSizesAndState) {
    // Examples from the rows: plus is hidden when the buttons are off, and when the sizes are
    // equal and the file is a GIF, an SWF or no picture. Plus is disabled at large for a GIF or
    // with magnifying off, and when already magnified. Minus appears in states 2 and 3.
    const ButtonCase cases[] = {
        {"JPG, equal sizes", "pic.jpg", true, true, true, 0, 0, true, true, false},
        {"JPG, equal sizes, magnified", "pic.jpg", true, true, true, 1, 3, true, false, true},
        {"GIF, equal sizes", "anim.gif", true, true, true, 0, 0, false, true, false},
        {"SWF, equal sizes", "movie.swf", true, true, true, 0, 0, false, true, false},
        {"GIF, sizes differ", "anim.gif", false, true, true, 0, 0, true, true, false},
        {"GIF, sizes differ, large", "anim.gif", false, true, true, 1, 2, true, false, true},
        {"JPG, sizes differ, large", "pic.jpg", false, true, true, 1, 2, true, true, true},
        {"JPG, no magnifying, large", "pic.jpg", false, true, false, 1, 2, true, false, true},
        {"BMP, sizes differ, magnified", "pic.bmp", false, true, true, 2, 3, true, false, true},
        {"buttons off, normal", "pic.jpg", false, false, true, 0, 0, false, true, false},
        {"no picture, equal sizes", "notes.txt", true, true, true, 0, 0, false, true, false},
        {"no picture, sizes differ", "notes.txt", false, true, true, 0, 0, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* p = new KvoPicGif(host.get());
        p->show();
        // The sizes and flags are set before the file, so the button state read afterwards
        // reflects all of them.
        p->setPvnWidth9(c.equal ? 200 : 400);
        p->setPvnHeight9(c.equal ? 150 : 300);
        p->setPvnWidth(200);
        p->setPvnHeight(150);
        p->setPvnBianDa(c.bianDa);
        p->setPvnFangDa(c.fangDa);
        p->setPvnPicFile(files().path(c.file));
        // For the BMP row the first press goes to large (2) and the second magnifies (3).
        for (int i = 0; i < c.pluses; ++i) p->plusButton()->click();
        EXPECT_EQ(p->Gfd(), c.gfd);
        EXPECT_EQ(p->plusButton()->isVisibleTo(p), c.plusShown);
        EXPECT_EQ(p->plusButton()->isEnabled(), c.plusEnabled);
        EXPECT_EQ(p->minusButton()->isVisibleTo(p), c.minusShown);
        delete p;
    }
}

TEST_F(PicGifTest, ZoomButtonsStandInTheTopRightCorner) {
    sizes(200, 150, 400, 300);
    pic->setGcmdTop(5);
    pic->setGcmdLeft(40);
    pic->setGcmdTop9(8);
    pic->setGcmdLeft9(50);
    pic->setPvnPicFile(files().path("pic.jpg"));
    // In the normal state, plus stands GcmdLeft pixels in from the right edge and GcmdTop down:
    // (200 - 40, 5).
    EXPECT_EQ(pic->plusButton()->pos(), QPoint(200 - 40, 5));
    pic->plusButton()->click();
    // In the large state the large offsets apply against the large width: (400 - 50, 8).
    EXPECT_EQ(pic->plusButton()->pos(), QPoint(400 - 50, 8));
    // At 15 twips to a pixel, 480 twips is 32 pixels.
    EXPECT_EQ(pic->minusButton()->pos(), QPoint(400 - 50 - 32, 8));  // 480 twips to the left
}

TEST_F(PicGifTest, ButtonsOffStillLetTheHostZoom) {
    sizes(200, 150, 400, 300);
    pic->setPvnPicFile(files().path("pic.jpg"));
    // Turning the buttons off hides them but does not lock the zoom, so the host can still call
    // PvnBigPic.
    pic->setPvnBianDa(false);
    EXPECT_FALSE(pic->plusButton()->isVisibleTo(pic));
    pic->PvnBigPic();
    EXPECT_EQ(pic->size(), QSize(400, 300));
    EXPECT_FALSE(pic->plusButton()->isVisibleTo(pic));
    EXPECT_FALSE(pic->minusButton()->isVisibleTo(pic));
    pic->setPvnBianDa(true);
    EXPECT_TRUE(pic->plusButton()->isVisibleTo(pic));
    // Showing the buttons again brings minus back too, because the state is already large.
    EXPECT_TRUE(pic->minusButton()->isVisibleTo(pic));  // Gfd 2
}

TEST_F(PicGifTest, MagnifyAndBack) {
    // The normal and large sizes are equal, so plus magnifies at once.
    sizes(200, 150, 200, 150);
    pic->setPvnPicFile(files().path("pic.jpg"));
    EXPECT_EQ(pic->imageView()->cursor().shape(), Qt::PointingHandCursor);  // as designed
    pic->plusButton()->click();
    ASSERT_EQ(pic->Gfd(), KvoPicGif::ZoomMagnified);
    // 1.6 times the large size, centred, hand pointer.
    EXPECT_EQ(pic->imageView()->geometry(), QRect(-60, -45, 320, 240));
    EXPECT_EQ(pic->imageView()->cursor().shape(), Qt::PointingHandCursor);
    EXPECT_TRUE(pic->imageView()->isVisibleTo(pic));

    pic->minusButton()->click();
    EXPECT_EQ(pic->Gfd(), KvoPicGif::ZoomNormal);
    EXPECT_EQ(pic->imageView()->geometry(), QRect(0, 0, 200, 150));
    // Leaving magnification sets the arrow pointer, unlike the hand the picture first had.
    EXPECT_EQ(pic->imageView()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(pic->plusButton()->isEnabled());
    EXPECT_FALSE(pic->minusButton()->isVisibleTo(pic));
}

TEST_F(PicGifTest, NewFileWhileMagnifiedReturnsToLarge) {
    sizes(200, 150, 200, 150);
    pic->setPvnPicFile(files().path("pic.jpg"));
    pic->plusButton()->click();
    pic->setPvnPicFile(files().path("pic2.jpg"));
    EXPECT_EQ(pic->Gfd(), KvoPicGif::ZoomLarge);
    // The view returns to the control's size at the origin.
    EXPECT_EQ(pic->imageView()->geometry(), QRect(0, 0, 200, 150));
    EXPECT_EQ(pic->imageView()->cursor().shape(), Qt::PointingHandCursor);  // until the next zoom step
    EXPECT_TRUE(pic->plusButton()->isEnabled());                            // large and magnifiable
    // The empty text keeps Gfd unless it was 3.
    pic->setPvnPicFile(QString());
    EXPECT_EQ(pic->Gfd(), KvoPicGif::ZoomLarge);
}

// With equal sizes, PvnBegin from magnified changes only the state and the pointer. The view keeps
// its magnified geometry, and since the state is not magnified, panning does nothing.
TEST_F(PicGifTest, PvnBeginWhileMagnifiedWithEqualSizesKeepsThePicture) {
    sizes(200, 150, 200, 150);
    pic->setPvnPicFile(files().path("pic.jpg"));
    pic->plusButton()->click();
    pic->PvnBegin();
    EXPECT_EQ(pic->Gfd(), KvoPicGif::ZoomNormal);
    EXPECT_EQ(pic->imageView()->cursor().shape(), Qt::ArrowCursor);
    EXPECT_EQ(pic->imageView()->geometry(), QRect(-60, -45, 320, 240));
    // imageMouseDown and imageMouseUp take twips. The long drag from (100, 100) to (1000, 1000)
    // would move a magnified picture, but here the position stays put.
    pic->imageMouseDown(100, 100);
    pic->imageMouseUp(1000, 1000);
    EXPECT_EQ(pic->imageView()->pos(), QPoint(-60, -45));
}

TEST_F(PicGifTest, HostResizeWhileMagnifiedKeepsTheOffset) {
    sizes(200, 150, 200, 150);
    pic->setPvnPicFile(files().path("pic.jpg"));
    pic->plusButton()->click();
    pic->setControlWidth(180);
    // The offset (-60, -45) is kept while the view takes the control's new size, 180 x 150.
    EXPECT_EQ(pic->imageView()->geometry(), QRect(-60, -45, 180, 150));
}

// Control 200 x 150 px = 3000 x 2250 twips; magnified picture 320 x 240 px = 4800 x 3600 twips
// at -900, -675 twips.
TEST_F(PicGifTest, PanningTellsClicksFromDrags) {
    // Per the rows, a release under 60 twips (4 px) away on each axis is a click; from 60 twips it
    // is a drag. A drag moves the view by the same distance and is clamped to [-120, 0] x [-90,
    // 0]. A click moves it by the release point on the control minus the control's centre. For
    // example (1800, 1859) on the view is (900, 1184) twips on the control, and (900 - 1500, 1184
    // - 1125) = (-600, 59) twips rounds to (-40, 4) px.
    const struct {
        const char* name;
        QPoint press, release;  // twips on the picture view
        QPoint pos;             // the picture view afterwards, pixels
    } cases[] = {
        {"59 twips down is a click", {1800, 1800}, {1800, 1859}, {-100, -41}},
        {"60 twips down is a drag", {1800, 1800}, {1800, 1860}, {-60, -41}},
        {"60 twips left is a drag", {1800, 1800}, {1740, 1800}, {-64, -45}},
        {"click at the centre moves nothing", {2400, 1800}, {2400, 1800}, {-60, -45}},
        {"drag far down stops at the top edge", {0, 0}, {0, 3000}, {-60, 0}},
        {"drag far up stops at the bottom edge", {0, 3000}, {0, 0}, {-60, 150 - 240}},
        {"drag far right stops at the left edge", {0, 0}, {3000, 0}, {0, -45}},
        {"drag far left stops at the right edge", {3000, 0}, {0, 0}, {200 - 320, -45}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* p = new KvoPicGif(host.get());
        p->show();
        p->setPvnWidth9(200);
        p->setPvnHeight9(150);
        p->setPvnWidth(200);
        p->setPvnHeight(150);
        p->setPvnPicFile(files().path("pic.jpg"));
        p->plusButton()->click();
        ASSERT_EQ(p->imageView()->pos(), QPoint(-60, -45));
        // Each case starts from the centred magnified position, (-60, -45).
        p->imageMouseDown(c.press.x(), c.press.y());
        p->imageMouseUp(c.release.x(), c.release.y());
        EXPECT_EQ(p->imageView()->pos(), c.pos);
        delete p;
    }
}

// These are real mouse events on the image view, in pixels of the view; the control converts them
// to twips at 15 to a pixel.
TEST_F(PicGifTest, MouseOnThePictureViewPans) {
    sizes(200, 150, 200, 150);
    pic->setPvnPicFile(files().path("pic.jpg"));
    QLabel* image = pic->imageView();

    // Not magnified: nothing moves.
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(60, 60));
    EXPECT_EQ(image->pos(), QPoint(0, 0));

    pic->plusButton()->click();
    ASSERT_EQ(image->pos(), QPoint(-60, -45));
    // 4 pixels (60 twips) down: a drag.
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(120, 100));
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(120, 104));
    EXPECT_EQ(image->pos(), QPoint(-60, -41));
    // 3 pixels down: a click; the picture moves by the distance from the control's centre
    // (100,75) to the point of release (70,66 on the control).
    QTest::mousePress(image, Qt::LeftButton, {}, QPoint(130, 104));
    QTest::mouseRelease(image, Qt::LeftButton, {}, QPoint(130, 107));
    EXPECT_EQ(image->pos(), QPoint(-60 - 30, -41 - 9));
}

// A decode made ahead with prefetchPicture is used only when the next file set is that same path.
// Setting another path, including the empty one, drops it, and the file is then read from disk.
// The replace helper keeps the path while changing the contents, which shows which source was
// used.
TEST_F(PicGifTest, APictureDecodedAheadServesOnlyTheFileItWasDecodedFor) {
    sizes(200, 150, 400, 300);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The temporary picture files are replaced by renaming a new file over them.
    const auto replace = [&dir](const QString& name, const char* source) {
        const QString target = dir.filePath(name);
        QFile::remove(target + ".part");
        EXPECT_TRUE(QFile::copy(files().path(source), target + ".part"));
        EXPECT_EQ(std::rename(QFile::encodeName(target + ".part").constData(), QFile::encodeName(target).constData()),
                  0);
        return target;
    };
    const auto imageColour = [this] { return pic->imageView()->pixmap().toImage().pixelColor(5, 5); };
    const auto mediaColour = [this] {
        const QLabel* label = pic->mediaHost() ? pic->mediaHost()->label() : nullptr;
        return label && !label->pixmap().isNull() ? label->pixmap().toImage().pixelColor(5, 5) : QColor();
    };

    // Decoded ahead, then shown: the image view and the media view.
    const QString jpg = replace("ahead.jpg", "pic.jpg");
    pic->prefetchPicture(jpg);
    pic->setPvnPicFile(jpg);
    EXPECT_TRUE(shown(pic->imageView()));
    // JPEG is lossy, hence a tolerance of 8; the PNG below is compared exactly.
    EXPECT_NEAR(imageColour().red(), 255, 8);
    const QString png = replace("ahead.png", "pic.png");
    pic->prefetchPicture(png);
    pic->setPvnPicFile(png);
    EXPECT_EQ(mediaColour(), QColor(Qt::cyan));

    // Another file set first drops what was decoded ahead: the later file is read itself.
    pic->prefetchPicture(replace("ahead.jpg", "pic.jpg"));
    pic->setPvnPicFile(files().path("pic2.jpg"));
    EXPECT_NEAR(imageColour().blue(), 255, 8);
    pic->prefetchPicture(replace("ahead.jpg", "pic.jpg"));
    // The empty path drops the red decode made just before.
    pic->setPvnPicFile(QString());  // hidden
    replace("ahead.jpg", "pic2.jpg");
    pic->setPvnPicFile(jpg);
    // ahead.jpg now holds blue, so blue proves the file was read again rather than the earlier red
    // decode being used.
    EXPECT_NEAR(imageColour().blue(), 255, 8);
    EXPECT_NEAR(imageColour().red(), 0, 8);

    // What is not a still picture is not decoded ahead and still plays.
    pic->prefetchPicture(files().path("anim.gif"));
    pic->setPvnPicFile(files().path("anim.gif"));
    EXPECT_TRUE(shown(pic->gifView()));
    ASSERT_NE(pic->gifView()->movie(), nullptr);
}

// showFile both shows the control and loads the file as it is at that moment. The path never
// changes here, so the picture must reload even though PvnPicFile stays the same.
TEST_F(PicGifTest, ShowFileShowsTheControlWithTheFileAsItIsNow) {
    sizes(200, 150, 400, 300);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath("shown.jpg");
    ASSERT_TRUE(QFile::copy(files().path("pic.jpg"), path));  // red
    pic->setPvnPicFile(path);
    pic->hide();
    // Rewritten while hidden, then shown: the new picture, decoded ahead or not.
    for (const bool ahead : {false, true}) {
        SCOPED_TRACE(ahead ? "decoded ahead" : "read as shown");
        // The first pass rewrites the file blue and reads it as it is shown. The second rewrites
        // it red and decodes it ahead.
        const char* next = ahead ? "pic.jpg" : "pic2.jpg";
        QFile::remove(path);
        ASSERT_TRUE(QFile::copy(files().path(next), path));
        if (ahead) pic->prefetchPicture(path);
        pic->showFile(path);
        EXPECT_TRUE(pic->isVisible());
        EXPECT_EQ(pic->PvnPicFile(), path);
        ASSERT_FALSE(pic->imageView()->pixmap().isNull());
        const QColor c = pic->imageView()->pixmap().toImage().pixelColor(5, 5);
        EXPECT_NEAR(c.red(), ahead ? 255 : 0, 8);
        EXPECT_NEAR(c.blue(), ahead ? 0 : 255, 8);
        pic->hide();
    }
    // In a window not shown yet the file is read at once.
    QWidget unshown;
    auto* other = new KvoPicGif(&unshown);
    other->hide();
    other->showFile(files().path("pic.bmp"));
    // isHidden is false because showFile clears the control's own hidden flag. The control is not
    // on screen, since its window is not shown.
    EXPECT_FALSE(other->isHidden());
    ASSERT_FALSE(other->imageView()->pixmap().isNull());
    EXPECT_EQ(other->imageView()->pixmap().toImage().pixelColor(5, 5), QColor(Qt::green));
}

TEST_F(PicGifTest, ShowingAgainReloadsTheFile) {
    sizes(200, 150, 400, 300);
    pic->setPvnPicFile(files().path("film.avi"));
    // The QPointer becomes null when the old media view is deleted, which shows that a new one was
    // made.
    QPointer<MediaHost> before = pic->mediaHost();
    pic->hide();
    QSignalSpy spy(pic, &KvoPicGif::PvnShowOk);
    pic->show();
    EXPECT_EQ(spy.count(), 1);
    EXPECT_TRUE(before.isNull());  // a new media view, the film from the start
    EXPECT_EQ(pic->mediaHost()->movie(), files().path("film.avi"));
}

TEST_F(PicGifTest, SavedPropertySetLeavesOutDefaultsAndReadsBackUnclamped) {
    // A fresh control has only default values, and defaults are not saved.
    EXPECT_TRUE(pic->WriteProperties().isEmpty());
    pic->setPvnWidth9(500);
    pic->setPvnBianDa(false);
    pic->setBorderStyle(1);
    QFont font(QStringLiteral("Noto Sans CJK SC"), 12);
    pic->setLabelFont(font);
    const QVariantMap saved = pic->WriteProperties();
    // QVariantMap keys come back sorted, so the expected list is in alphabetical order.
    EXPECT_EQ(saved.keys(), QStringList({"BorderStyle", "Font", "PvnBianDa", "PvnWidth9"}));

    QVariantMap stored = saved;
    // 5000 is outside GcmdTop's clamp range and 1 is a width, to show that reading back neither
    // clamps nor resizes.
    stored.insert(QStringLiteral("GcmdTop"), 5000);
    stored.insert(QStringLiteral("PvnWidth"), 1);
    stored.insert(QStringLiteral("PvnPicFile"), files().path("pic.jpg"));
    // The stack control has host as its Qt parent. It is destroyed at the end of the test, which
    // detaches it before host is deleted.
    KvoPicGif other(host.get());
    const QSize size = other.size();
    // ReadProperties stores the values as given. It does not load PvnPicFile and does not apply
    // PvnWidth to the control's size.
    other.ReadProperties(stored);
    EXPECT_EQ(other.GcmdTop(), 5000);
    EXPECT_EQ(other.PvnWidth9(), 500);
    EXPECT_FALSE(other.PvnBianDa());
    EXPECT_EQ(other.BorderStyle(), 1);
    EXPECT_EQ(other.labelFont().pointSize(), 12);
    EXPECT_EQ(other.size(), size);                      // no resize
    EXPECT_TRUE(other.imageView()->pixmap().isNull());  // no load
}

// Presses on the control's own surface are reported as MouseDown and Click. Presses on a child
// view, such as the no-picture label, are not.
TEST_F(PicGifTest, OwnSurfaceInputReachesTheHostButNotInputOnChildViews) {
    sizes(200, 150, 400, 300);
    QSignalSpy clicks(pic, &KvoPicGif::Click);
    QSignalSpy downs(pic, &KvoPicGif::MouseDown);
    // Nothing loaded: "无图片" in the middle, the rest is the control's own surface.
    QTest::mouseClick(pic, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 140));
    ASSERT_EQ(downs.count(), 1);
    // In this test the left button is reported as 1 and the Shift modifier as 1.
    EXPECT_EQ(downs.at(0).at(0).toInt(), 1);
    EXPECT_EQ(downs.at(0).at(1).toInt(), 1);
    // Coordinates come in twips: 5 px x 15 = 75 and 140 px x 15 = 2100.
    EXPECT_DOUBLE_EQ(downs.at(0).at(2).toDouble(), 75.0);
    EXPECT_DOUBLE_EQ(downs.at(0).at(3).toDouble(), 2100.0);
    EXPECT_EQ(clicks.count(), 1);
    // The click on the label child must not raise Click again.
    QTest::mouseClick(pic->noPictureLabel(), Qt::LeftButton);
    EXPECT_EQ(clicks.count(), 1);
}

}  // namespace

namespace {
// pngOf gives a 40 x 30 picture of one colour, as PNG bytes.
QByteArray pngOf(const QColor& colour) { return SolidPicture(colour, "PNG", QSize(40, 30)); }
}  // namespace

TEST_F(PicGifTest, PicturesFollowOneAnotherInOneMediaViewAndNeverShowTheOneBefore) {
    sizes(200, 150, 400, 300);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto write = [&dir](const QString& name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
        return dir.filePath(name);
    };
    const auto mediaColour = [this] {
        const QLabel* label = pic->mediaHost() ? pic->mediaHost()->label() : nullptr;
        return label && !label->pixmap().isNull() ? label->pixmap().toImage().pixelColor(5, 5) : QColor();
    };
    // A PNG goes to the media view, so later pictures can be checked against this one view.
    pic->setPvnPicFile(write("red.png", pngOf(Qt::red)));
    EXPECT_EQ(mediaColour(), QColor(Qt::red));
    // This local host is a QPointer to the media view, not the fixture's window. It becomes null
    // once that view is deleted.
    const QPointer<MediaHost> host = pic->mediaHost();

    // Decoded from the bytes before their file is written: the same view shows them.
    const QByteArray blue = pngOf(Qt::blue);
    const QString next = dir.filePath("next.png");
    // The decode is made from bytes before the file exists, and the file is written with the same
    // bytes before it is set.
    pic->prefetchPicture(next, blue);
    write("next.png", blue);
    pic->setPvnPicFile(next);
    // Picture after picture keeps the same media view.
    EXPECT_EQ(pic->mediaHost(), host.data());
    EXPECT_EQ(mediaColour(), QColor(Qt::blue));
    EXPECT_TRUE(shown(pic->mediaHost()->label()));

    // A picture that cannot be read shows nothing, not the blue one.
    pic->setPvnPicFile(write("broken.png", QByteArray("not a picture")));
    // An invalid colour means the label holds no pixmap, so the blue picture is not left showing.
    EXPECT_FALSE(mediaColour().isValid());
    // Bytes decoded ahead for a file that was then not written: no picture either.
    pic->prefetchPicture(dir.filePath("unwritten.png"), blue);
    pic->setPvnPicFile(dir.filePath("unwritten.png"));
    EXPECT_FALSE(shown(pic->mediaHost()));
    EXPECT_TRUE(shown(pic->noPictureLabel()));

    // A film gets a view of its own, and a picture after it another.
    pic->setPvnPicFile(files().path("film.avi"));
    // A film replaces the picture's media view.
    EXPECT_TRUE(host.isNull());
    const QPointer<MediaHost> film = pic->mediaHost();
    pic->setPvnPicFile(next);
    // The picture after the film replaces the film's view in turn, and only one media view
    // remains.
    EXPECT_TRUE(film.isNull());
    EXPECT_EQ(mediaColour(), QColor(Qt::blue));
    EXPECT_EQ(pic->findChildren<MediaHost*>().size(), 1);
}

namespace {
// A picture with detail, opaque or with transparency, that scaling changes visibly.
QByteArray detailedPicture(const char* format, bool alpha) {
    // Eight antialiased ellipses over a fill make any difference in scaling visible in the pixels.
    // The alpha variant has a semi-transparent fill (alpha 100), so blending over the background
    // is compared as well.
    QImage image(160, 120, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    image.fill(alpha ? QColor(40, 90, 200, 100) : QColor(235, 242, 250));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(200, 30, 30), 3));
    for (int i = 0; i < 8; ++i) p.drawEllipse(QPoint(10 + 20 * i, 60), 8 + i, 30);
    p.end();
    return PictureBytes(image, format);
}

// What a plain label with scaled contents shows of the picture at the size and frame of view:
// the contents of its grab.
QImage plainLabelShows(const QByteArray& bytes, const QLabel* view) {
    // This is the reference image. A plain QLabel with scaled contents and the same frame, line
    // width, palette and size as the view shows the decoded picture. Cropping the grab to
    // contentsRect leaves out the frame, and converting to ARGB32 makes the comparison independent
    // of the pixel format.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QLabel plain;
    plain.setScaledContents(true);
    plain.setFrameStyle(view->frameStyle());
    plain.setLineWidth(view->lineWidth());
    plain.setPalette(view->palette());
    plain.resize(view->size());
    plain.setPixmap(QPixmap::fromImage(reader.read()));
    return plain.grab().toImage().copy(plain.contentsRect()).convertToFormat(QImage::Format_ARGB32);
}

QImage viewShows(QLabel* view) {
    // The view under test is grabbed and cropped the same way, so the two images can be compared
    // pixel for pixel.
    return view->grab().toImage().copy(view->contentsRect()).convertToFormat(QImage::Format_ARGB32);
}
}  // namespace

// The picture must match a plain scaled label exactly at every size. Per the rows, it is decoded
// ahead for the size the control will have (300 x 220), for another size (250 x 250), or with no
// size given. Exact equality means any other way of scaling would fail.
TEST_F(PicGifTest, APictureDecodedAheadIsShownAsAPlainScaledLabelShowsItAtEverySize) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // PNG goes to the media view, JPG to the framed image view; the picture is decoded for the
    // size the control will have, for another size, or for the size it has.
    const struct {
        const char* name;
        const char* format;
        bool alpha;
        QSize decodedFor;
    } cases[] = {
        {"opaque.png", "PNG", false, QSize(300, 220)}, {"alpha.png", "PNG", true, QSize(300, 220)},
        {"photo.jpg", "JPG", false, QSize(300, 220)},  {"other.png", "PNG", false, QSize(250, 250)},
        {"other.jpg", "JPG", false, QSize(250, 250)},  {"present.png", "PNG", false, QSize()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The sizes are set again each pass, so every case starts from the normal 300 x 220.
        sizes(300, 220, 600, 440);
        const QByteArray bytes = detailedPicture(c.format, c.alpha);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        // The bytes are decoded before the file is written; the file must exist before it is set.
        pic->prefetchPicture(path, bytes, c.decodedFor);
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        pic->setPvnPicFile(path);
        // PNG is drawn in the media view's label and JPG in the image view.
        QLabel* view = QByteArray(c.format) == "PNG" ? pic->mediaHost()->label() : pic->imageView();
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->size(), QSize(300, 220));
        EXPECT_EQ(viewShows(view), plainLabelShows(bytes, view));
        // Another size: the picture is scaled anew for it, and back.
        pic->PvnBigPic();
        EXPECT_EQ(view->size(), QSize(600, 440));
        EXPECT_EQ(viewShows(view), plainLabelShows(bytes, view));
        pic->PvnBegin();
        EXPECT_EQ(viewShows(view), plainLabelShows(bytes, view));
    }
}

// A picture decoded ahead at the control's size must reach its label in exactly one paint during
// five rounds of event processing, with the pixmap present after them. An extra paint, for example
// an empty frame before the picture, would fail the count.
TEST_F(PicGifTest, APictureStillDecodingIsPaintedOnceWithTheWindow) {
    sizes(200, 150, 400, 300);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    int paints = 0;
    QLabel* counted = nullptr;
    // The filter returns false, so paints still happen. It only reports the watched object.
    struct PaintCounter : QObject {
        std::function<void(QObject*)> seen;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() == QEvent::Paint) seen(watched);
            return false;
        }
    } counter;
    // A bool adds as 0 or 1, so only paints of the counted label are added.
    counter.seen = [&](QObject* watched) { paints += watched == counted; };
    // Paint events reach the label only once the window is exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    for (const char* name : {"first.png", "second.png", "third.jpg", "fourth.jpg"}) {
        SCOPED_TRACE(name);
        const bool png = QByteArray(name).endsWith("png");
        const QByteArray bytes = detailedPicture(png ? "PNG" : "JPG", false);
        const QString path = dir.filePath(QString::fromLatin1(name));
        pic->prefetchPicture(path, bytes, pic->size());
        ASSERT_TRUE(WriteFileBytes(path, bytes));
        pic->setPvnPicFile(path);
        // PNG pictures are painted by the media view's MediaLabel and JPG pictures by Image1.
        counted = png ? pic->mediaHost()->findChild<QLabel*>(QStringLiteral("MediaLabel"))
                      : pic->findChild<QLabel*>(QStringLiteral("Image1"));
        ASSERT_NE(counted, nullptr);
        paints = 0;
        // The filter is installed after the file is set, so only the paints that follow are
        // counted.
        counted->installEventFilter(&counter);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        counted->removeEventFilter(&counter);
        EXPECT_EQ(paints, 1);
        EXPECT_FALSE(counted->pixmap().isNull());
    }
}

// A picture decoded ahead is decoded on the thread pool: while every pool thread is busy the
// picture handed to its view is still decoding, and it is shown once a thread is free.
TEST_F(PicGifTest, PicturesAheadAreDecodedOffTheWindowsThread) {
    // The file's opening comment gives the arrangement; here both ways into a decode made ahead
    // are checked. One is from a file on disk, the other from bytes written just after the decode
    // is requested.
    sizes(200, 150, 400, 300);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fromBytes = dir.filePath(QStringLiteral("bytes.jpg"));
    const QByteArray bytes = detailedPicture("JPG", false);
    struct Case {
        const char* name;
        std::function<QString()> prefetch;  // decodes ahead and gives the file then shown
    } cases[] = {
        {"from the file",
         [&] {
             pic->prefetchPicture(files().path("pic.jpg"));
             return files().path("pic.jpg");
         }},
        {"from the bytes about to be written",
         [&] {
             pic->prefetchPicture(fromBytes, bytes, pic->size());
             EXPECT_TRUE(WriteFileBytes(fromBytes, bytes));
             return fromBytes;
         }},
    };
    // Found by name: imageView() waits for the picture.
    auto* view = pic->findChild<PictureLabel*>(QStringLiteral("Image1"));
    ASSERT_NE(view, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing first ensures each case starts with no picture and its decode must be started
        // again.
        pic->setPvnPicFile(QString());
        // While the HeldPool lives, its held threads keep the decode from starting, so the view
        // must still report decoding() after the file is set.
        HeldPool pool;
        pic->setPvnPicFile(c.prefetch());
        EXPECT_TRUE(view->decoding());
        pool.release();
        // LongWork::Pool().waitForDone, a QThreadPool call, lets the decode finish. The 60 s limit
        // only ends a hang.
        ASSERT_TRUE(LongWork::Pool().waitForDone(60000));
        EXPECT_FALSE(view->decoding());
        // repaint paints at once, without going through the event loop. The pixmap is checked
        // after that paint.
        view->repaint();
        EXPECT_FALSE(view->pixmap().isNull());
    }
}
