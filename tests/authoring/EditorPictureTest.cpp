/*
 * Tests how the question editor takes a picture file, checks it and stores its format and bytes in
 * the 总题库 row of the first question, and how a stored picture is shown, zoomed, cleared and
 * followed through moves. The fixture adds a temporary folder for the files each test writes.
 * load() ticks CheckPic for slot 1, queues the path with prompts().choose and clicks that slot's
 * upload button. storedPicture() reads the format and byte columns straight from the database, so
 * the checks see what was written, not what the window holds. Tests add rows before open() and
 * reopen the window after changing rows underneath it.
 */
#include "EditorFixture.h"
#include "TestFiles.h"

#include <QStandardPaths>

namespace {

// Expected prompt texts, compared whole or as a prefix; kTypeError is the question picture's
// wording, while the explanation picture lists the extensions in another order.
const QString kTypeError = QStringLiteral("文件类型有误，系统仅可上传 .jpg .gif .png .swf 型图型文件！");
const QString kStoreError = QStringLiteral("无法将当前图片文件存入数据库！或你取消了存储操作？");
const QString kSizeError = QStringLiteral("图片文件不要大于500K，宽高比最好4:3附近，宽度像素最好在1600点以下。");

// A 1 x 1 GIF (Qt reads GIF but does not write it).
const QByteArray kGif =
    QByteArray::fromHex("47494638396101000100800000000000ffffff21f90401000000002c00000000010001000002024401003b");

// A flat 40 x 30 picture in the given format, so two colours give different bytes and the centre
// pixel of what is shown can be checked.
QByteArray image(const char* format, QColor colour = Qt::red) { return SolidPicture(colour, format, QSize(40, 30)); }

class EditorPictureTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // An ASSERT in SetUp ends the test before its body when the temporary folder could not be
        // made.
        ASSERT_TRUE(m_files.isValid());
    }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = m_files.filePath(name);
        // A failed write is only an EXPECT, so the test goes on and fails later at the upload.
        EXPECT_TRUE(WriteFileBytes(path, bytes)) << path.toStdString();
        return path;
    }
    // Loads a file into the question picture (slot 1) or the explanation picture (2).
    void load(const QString& path, int slot = 1) {
        // Only slot 1 ticks CheckPic; the explanation slot's button is reached after a click on
        // CommXianShi, which the tests make themselves.
        if (slot == 1) child<QCheckBox>("CheckPic")->setChecked(true);  // room for a picture
        prompts().choose(path);
        click(slot == 1 ? "ComUpLoad1" : "ComUpLoad2");
    }
    std::pair<QString, QByteArray> storedPicture(int slot = 1) {
        // Always the row of id(1); r[0] assumes that row exists, so addQuestion must come first.
        const db::Rows r = rows(slot == 1 ? "SELECT 图片, 位图 FROM 总题库 WHERE 发表号 = ?"
                                          : "SELECT 图片2, 位图2 FROM 总题库 WHERE 发表号 = ?",
                                {id(1)});
        return {r[0].at(0).toString(), r[0].at(1).toBytes()};
    }
    // The picture controls are found by name, KvoPicGif1 for the question and KvoPicGif2 for the
    // explanation.
    KvoPicGif* pic(int n) { return child<KvoPicGif>(QStringLiteral("KvoPicGif%1").arg(n)); }
    QTemporaryDir m_files;
};

TEST_F(EditorPictureTest, EachFormatIsStoredByWhatTheFileHolds) {
    addQuestion(1, 2);
    QByteArray padded = image("PNG");
    // Zero bytes after the PNG data bring it to 512000 bytes in all; it is stored, while big.jpg
    // at 512001 bytes gets kSizeError, so the limit includes 512000.
    padded.append(QByteArray(512000 - padded.size(), '\0'));  // exactly the limit
    struct Case {
        QString name;
        QByteArray bytes;
        QString format;   // stored; empty: refused
        QString message;  // the one message, if any
    };
    const QByteArray jpg = image("JPG");
    // The stored format follows the bytes, not the name: PNG bytes named .jpg are stored as png
    // and BMP bytes named .jpg are refused, yet JPEG bytes named .jpeg are refused too, so the
    // extension is checked as well.
    const Case cases[] = {
        {"a.jpg", jpg, "jpg", {}},
        {"b.gif", kGif, "gif", {}},
        {"c.png", image("PNG"), "png", {}},
        {"d.swf", QByteArray("FWS\x09") + QByteArray(40, 'x'), "swf", {}},
        {"png-named.jpg", image("PNG", Qt::blue), "png", {}},
        {"limit.png", padded, "png", {}},
        {"bmp-named.jpg", image("BMP"), {}, kTypeError},
        {"e.jpeg", jpg, {}, kTypeError},
        {"f.bmp", image("BMP"), {}, kTypeError},
        {"big.jpg", jpg + QByteArray(512001 - jpg.size(), '\0'), {}, kSizeError},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Each case starts from an empty picture, so an earlier stored picture cannot hide a
        // refusal; the window is reopened to read the cleared row.
        run("UPDATE 总题库 SET 图片 = '', 位图 = NULL WHERE 发表号 = ?", {id(1)});
        m_window.reset();
        open();
        prompts().clear();
        load(file(c.name, c.bytes));
        // Exactly one message on a refusal and none on a success.
        EXPECT_EQ(texts(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(storedPicture().first, c.format);
        if (!c.format.isEmpty()) {
            EXPECT_EQ(storedPicture().second, c.bytes);
            EXPECT_EQ(txt(15)->text(), c.format);
            EXPECT_TRUE(pic(1)->isVisible());
            // The shown file is the temporary picture path with the stored format as its
            // extension, and its size equals the stored bytes.
            EXPECT_EQ(pic(1)->PvnPicFile(), KvoMain::TempPictureFile1 + "." + c.format);
            EXPECT_EQ(QFileInfo(pic(1)->PvnPicFile()).size(), c.bytes.size());
        } else {
            EXPECT_TRUE(storedPicture().second.isEmpty());
        }
    }
}

TEST_F(EditorPictureTest, AFlashPictureShowsTheNoticeWhenLoadedAndWhenShownAgain) {
    addQuestion(1, 2);
    open();
    const QByteArray swf = QByteArray("FWS\x09") + QByteArray(40, 'x');
    // The Flash case is shown through a MediaHost child whose visible label carries FlashNotice,
    // not through the image view.
    const auto flashShown = [this] {
        const auto* host = pic(1)->findChild<MediaHost*>(QStringLiteral("ShockwaveFlash1"));
        return pic(1)->isVisible() && host && host->isVisible() && host->kind() == MediaHost::Kind::Flash &&
               host->label() && host->label()->isVisible() && host->label()->text() == MediaHost::FlashNotice();
    };
    load(file("movie.swf", swf));
    EXPECT_TRUE(texts().isEmpty());
    EXPECT_EQ(storedPicture(), std::make_pair(QStringLiteral("swf"), swf));
    EXPECT_TRUE(flashShown());
    // The stored question opened afresh shows the notice again.
    m_window.reset();
    open();
    EXPECT_EQ(txt(15)->text(), "swf");
    EXPECT_TRUE(flashShown());
}

TEST_F(EditorPictureTest, TheExplanationPictureHasItsOwnColumnsAndMessage) {
    addQuestion(1, 2);
    open();
    click("CommXianShi");
    load(file("g.gif", kGif), 2);
    EXPECT_EQ(storedPicture(2), std::make_pair(QStringLiteral("gif"), kGif));
    // The explanation picture writes only 图片2 and 位图2; the question picture's columns stay empty.
    EXPECT_EQ(storedPicture(1).first, "");
    EXPECT_EQ(txt(19)->text(), "gif");
    load(file("x.bmp", image("BMP")), 2);
    EXPECT_EQ(texts(), QStringList{"文件类型有误，系统仅可上传 .gif .jpg .png .swf 型图型文件！"});
    // A refused file leaves the explanation picture stored before it.
    EXPECT_EQ(storedPicture(2).first, "gif");
}

TEST_F(EditorPictureTest, TheTypeErrorHasItsTitleAndBothControlsTheEditorsFont) {
    addQuestion(1, 2);
    open();
    click("CommXianShi");  // the explanation panel, with the explanation picture's button
    for (const int slot : {2, 1}) {
        SCOPED_TRACE(slot);
        prompts().clear();
        // One type error per slot, explanation first; each shows the title checked below and its
        // picture control's label font.
        load(file("x.bmp", image("BMP")), slot);
        ASSERT_EQ(texts().size(), 1);
        EXPECT_EQ(prompts().last().title, "文件类型有误？");
        const QFont f = pic(slot)->labelFont();
        EXPECT_EQ(f.families().value(0), "新宋体");
        EXPECT_DOUBLE_EQ(f.pointSizeF(), 15.0);
    }
}

TEST_F(EditorPictureTest, AFailedSaveKeepsTheStoredPicture) {
    addQuestion(1, 2);
    open();
    const QByteArray first = image("JPG", Qt::green);
    load(file("first.jpg", first));
    ASSERT_EQ(storedPicture(), std::make_pair(QStringLiteral("jpg"), first));
    // failOn makes the UPDATE on 总题库 fail with this message, which the shown text carries after
    // kStoreError.
    failOn("UPDATE", "总题库", {.message = "磁盘已满"});
    prompts().clear();
    load(file("second.png", image("PNG")));
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].startsWith(kStoreError));
    EXPECT_TRUE(texts()[0].contains("磁盘已满"));
    EXPECT_EQ(storedPicture(), std::make_pair(QStringLiteral("jpg"), first));
    // The format box keeps showing the picture still stored.
    EXPECT_EQ(txt(15)->text(), "jpg");
    // A file too small to hold a picture is refused by the store's own check first.
    dropFailures();
    prompts().clear();
    load(file("tiny.png", QByteArray("\x89PNG\r\n", 6)));
    EXPECT_EQ(storedPicture().first, "jpg");
}

TEST_F(EditorPictureTest, RightsComeBeforeAnyDialog) {
    // A question owned by another user: the upload is refused before any file chooser opens.
    addQuestion(1, 2, "A", QStringLiteral("别人"));
    open();
    child<QCheckBox>("CheckPic")->setChecked(true);
    click("ComUpLoad1");
    EXPECT_EQ(texts(), QStringList{"这是别人的试题，你无权修改此记录！"});
    EXPECT_EQ(fileChoosers(), 0);
    // On the user's own question the chooser opens in the user's pictures (or home) folder.
    run("UPDATE 总题库 SET 用户号 = ? WHERE 发表号 = ?", {kAuthor, id(1)});
    m_window.reset();
    open();
    child<QCheckBox>("CheckPic")->setChecked(true);
    prompts().clear();
    click("ComUpLoad1");
    ASSERT_EQ(fileChoosers(), 1);
    const auto& chooser = prompts().records().back();
    EXPECT_EQ(chooser.title, "请选择 .gif 或 .jpg 格式的图片");
    EXPECT_TRUE(QFileInfo(chooser.path).isDir()) << chooser.path.toStdString();
    EXPECT_TRUE(chooser.path == QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) ||
                chooser.path == QStandardPaths::writableLocation(QStandardPaths::HomeLocation));
    m_window.reset();
    run("UPDATE 总题库 SET 用户号 = '别人' WHERE 发表号 = ?", {id(1)});
    open();
    prompts().clear();
    prompts().clear();
    // On another user's question a click on this label gives the rights message; on the user's own
    // question it gives none.
    click(child<QLabel>("lblLabels(7)"));
    EXPECT_EQ(texts(), QStringList{"这是别人的试题，你无权修改此记录！"});
}

TEST_F(EditorPictureTest, ClearingAsksAndRemovesFormatAndBytesTogether) {
    addQuestion(1, 2);
    open();
    load(file("a.png", image("PNG")));
    prompts().clear();
    click(child<QLabel>("lblLabels(7)"));  // the user's own question: a label click does nothing
    EXPECT_TRUE(texts().isEmpty());
    // The No answer is queued before the click on the format box, so the confirm prompt appears
    // and nothing is cleared.
    prompts().answer(Prompts::Answer::No);
    click(txt(15));
    ASSERT_EQ(texts().size(), 1);
    EXPECT_EQ(texts()[0], "确实要清空数据库中的当前图片吗？ \r\n\r\n  是 -- 清空图片；否 -- 不清空！");
    EXPECT_EQ(storedPicture().first, "png");
    EXPECT_TRUE(pic(1)->isVisible());
    click(child<QLabel>("lblLabels(15)"));  // Yes
    // Format and bytes are removed together, then the format box is emptied and the picture
    // hidden.
    EXPECT_EQ(storedPicture(), std::make_pair(QString(), QByteArray()));
    EXPECT_EQ(txt(15)->text(), "");
    EXPECT_FALSE(pic(1)->isVisible());
    prompts().clear();
    click(txt(15));  // nothing left to clear: no question
    EXPECT_TRUE(texts().isEmpty());
}

TEST_F(EditorPictureTest, MovingOnShowsEachQuestionsOwnPicture) {
    // PNG goes to the media view, JPG to the image view; the third question has none.
    addQuestion(1, 2);
    addQuestion(2, 2);
    addQuestion(3, 2);
    addQuestion(4, 2);
    // Questions 1, 2 and 4 get pictures through the store; question 3 has none.
    ASSERT_TRUE(KvoQuestionStore::SavePicture(KvoBiaoZhun::LocalCall(db::LocalDb::kPictureTimeoutMs), id(1), 1, "png", image("PNG", Qt::red)));
    ASSERT_TRUE(KvoQuestionStore::SavePicture(KvoBiaoZhun::LocalCall(db::LocalDb::kPictureTimeoutMs), id(2), 1, "png", image("PNG", Qt::blue)));
    ASSERT_TRUE(KvoQuestionStore::SavePicture(KvoBiaoZhun::LocalCall(db::LocalDb::kPictureTimeoutMs), id(4), 1, "jpg", image("JPG", Qt::green)));
    // Reads the centre pixel of whichever label shows the picture: the image view when visible,
    // else the media host's label; an invalid colour means nothing is shown.
    const auto colour = [this]() -> QColor {
        if (!pic(1)->isVisible()) return {};
        const QLabel* view = pic(1)->imageView()->isVisible() ? pic(1)->imageView()
                             : pic(1)->mediaHost()            ? pic(1)->mediaHost()->label()
                                                              : nullptr;
        if (!view || view->pixmap().isNull()) return {};
        const QImage shown = view->pixmap().toImage();
        return shown.pixelColor(shown.width() / 2, shown.height() / 2);
    };
    open();
    EXPECT_EQ(colour(), QColor(Qt::red));
    const struct {
        const char* button;
        QColor expected;  // invalid: no picture shown
    } moves[] = {{"cmdNext", Qt::blue}, {"cmdNext", {}},       {"cmdNext", Qt::green},
                 {"cmdPrevious", {}},   {"cmdFirst", Qt::red}, {"cmdLast", Qt::green}};
    for (const auto& m : moves) {
        click(m.button);
        SCOPED_TRACE(std::string(m.button) + " to " + editor().ShownRecord().发表号.toStdString());
        const QColor c = colour();
        if (m.expected.isValid()) {
            // JPEG blurs a flat colour only slightly.
            ASSERT_TRUE(c.isValid());
            // A tolerance of 8 per channel covers JPEG's small change to a flat colour.
            EXPECT_NEAR(c.red(), m.expected.red(), 8);
            EXPECT_NEAR(c.green(), m.expected.green(), 8);
            EXPECT_NEAR(c.blue(), m.expected.blue(), 8);
        } else {
            EXPECT_FALSE(c.isValid());
        }
    }
}

TEST_F(EditorPictureTest, ThePictureZoomsToTheCornerAndBack) {
    addQuestion(1, 2);
    ASSERT_TRUE(KvoQuestionStore::SavePicture(KvoBiaoZhun::LocalCall(db::LocalDb::kPictureTimeoutMs), id(1), 1, "png", image("PNG")));
    open();
    ASSERT_TRUE(pic(1)->isVisible());
    const QPoint normal = pic(1)->pos();
    EXPECT_EQ(normal, QPoint(KvoSetWeiZhi::TwipsToPixels(11040), KvoSetWeiZhi::TwipsToPixels(660)));
    // F12 moves the picture to the window's corner at a width of 1020; Escape puts it back where
    // it was.
    key(Qt::Key_F12);
    EXPECT_EQ(pic(1)->pos(), QPoint(0, 0));
    EXPECT_EQ(pic(1)->width(), 1020);
    key(Qt::Key_Escape);
    EXPECT_EQ(pic(1)->pos(), normal);
}

}  // namespace
