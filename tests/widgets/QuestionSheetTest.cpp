/*
 * Tests for QuestionSheet. The fixture's make() builds a sheet on a shown 1024×768 host. Its
 * picture source records each request as "id/slot" in m_asked and returns an empty string, so
 * tests can check which pictures were asked for. The tests cover the named child controls, hiding
 * of blank choices by question type, the exam layout's upward shift, ticks and result marks, the
 * click signal, and picture handling. Picture bytes are written to the temporary files named in
 * KvoMain and shown from there.
 */
#include "TestPictures.h"
#include "core/KvoMain.h"
#include "layout/KvoSetWeiZhi.h"
#include "widgets/KvoPicGif.h"
#include "widgets/QuestionSheet.h"
#include "widgets/RichTextBox.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

// Builds a question with id Q0001, the type number written as decimal text into 性质, and five
// choices. Choice D can be replaced so a test can make it blank.
QuestionRecord question(int type, const QString& choiceD = QStringLiteral("丁")) {
    QuestionRecord q;
    q.发表号 = QStringLiteral("Q0001");
    q.性质 = QString::number(type);
    q.选A = QStringLiteral("甲");
    q.选B = QStringLiteral("乙");
    q.选C = QStringLiteral("丙");
    q.选D = choiceD;
    q.选E = QStringLiteral("戊");
    return q;
}

class QuestionSheetTest : public ::testing::Test {
protected:
    // The host is shown so that isVisible() on the sheet's controls reports what the layout did. A
    // hidden host would make every control report false.
    QuestionSheet& make(QuestionSheet::LayoutKind kind, bool hideEmpty = true) {
        QuestionSheet::Options o;
        o.layout = kind;
        o.hideEmptyChoices = hideEmpty;
        m_sheet = new QuestionSheet(&m_host, o);
        // Logs the question id and the slot number, for example "Q0001/1". The empty string it
        // returns gives the sheet no picture file.
        m_sheet->setPictureSource([this](const QuestionRecord& q, int slot) {
            m_asked << QStringLiteral("%1/%2").arg(q.发表号).arg(slot);
            return QString();
        });
        m_host.resize(1024, 768);
        m_host.show();
        return *m_sheet;
    }
    QWidget m_host;
    QuestionSheet* m_sheet = nullptr;
    QStringList m_asked;
};

TEST_F(QuestionSheetTest, ControlsCarryTheirNamesOnTheHost) {
    make(QuestionSheet::LayoutKind::Exam);
    // Names from both ends of the numbered series, plus per-letter and per-line controls, must be
    // found as children of the host.
    for (const char* name : {"RichTextBox1", "RichTextBox6", "LabA", "LabEok", "KvoPicGif1", "LineB"})
        EXPECT_NE(m_host.findChild<QWidget*>(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(m_host.findChild<QWidget*>("FrameHuiDa"), nullptr);  // asked for by name only
}

TEST_F(QuestionSheetTest, BlankChoicesCToEAreHiddenForChoiceTypesOnly) {
    struct Case {
        int type;
        bool hideEmpty;
        bool dShown;
    };
    // Types 2 and 9 hide a blank D when hideEmpty is set. With hideEmpty off, type 2 shows D.
    // Types 0 and 14 hide D either way, as they also hide A (see the last check).
    const Case cases[] = {{2, true, false}, {9, true, false}, {2, false, true}, {0, true, false}, {14, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Each case gets its own host and sheet, so visibility set by one case cannot leak into
        // the next.
        QWidget host;
        QuestionSheet::Options o;
        o.layout = QuestionSheet::LayoutKind::Editor;
        o.hideEmptyChoices = c.hideEmpty;
        QuestionSheet sheet(&host, o);
        host.show();
        // D holds a space, CR LF and a full-width space, so blank here means whitespace of either
        // width and line breaks.
        sheet.showQuestion(question(c.type, QStringLiteral(" \r\n　")));
        EXPECT_EQ(sheet.choiceBox(3)->isVisible(), c.dShown);
        EXPECT_EQ(sheet.letter(3)->isVisible(), c.dShown);
        // A and B keep what the layout gives them.
        EXPECT_EQ(sheet.choiceBox(0)->isVisible(), c.type >= 1 && c.type <= 13);
    }
}

TEST_F(QuestionSheetTest, ExamLayoutRaisesTheQuestionBy200TwipsOverTheEditors) {
    QuestionSheet& sheet = make(QuestionSheet::LayoutKind::Exam);
    sheet.showQuestion(question(2));
    const int examTop = sheet.questionBox()->y();
    const auto editor = KvoSetWeiZhi::ComputeEditorLayout(2, false);
    // The question box sits ExamShift twips higher than in the editor layout. The comparison is
    // made after TwipsToPixels, since y() is in pixels.
    EXPECT_EQ(examTop, KvoSetWeiZhi::TwipsToPixels(editor.QuestionBox.Top - KvoSetWeiZhi::ExamShift));
    // The stored layout stays in twips.
    EXPECT_EQ(sheet.layout().QuestionBox.Top, editor.QuestionBox.Top - KvoSetWeiZhi::ExamShift);
}

TEST_F(QuestionSheetTest, TicksAndResultMarks) {
    QuestionSheet& sheet = make(QuestionSheet::LayoutKind::Exam);
    sheet.showQuestion(question(8));
    // "EBx" ticks E and B and drops x. The result is reported in A–E order as "BE".
    sheet.setTickedLetters(QStringLiteral("EBx"));
    EXPECT_EQ(sheet.tickedLetters(), "BE");
    EXPECT_EQ(sheet.tickCount(), 2);
    // Index 1 is B, so toggling it leaves only E.
    sheet.toggleTick(1);
    EXPECT_EQ(sheet.tickedLetters(), "E");
    // Key AC, given CE: A and C ticked, E crossed, the others hidden.
    sheet.showResult(QStringLiteral("AC"), QStringLiteral("CE"));
    // The ticked set becomes the key and the given answer together: A, C and E.
    EXPECT_EQ(sheet.tickedLetters(), "ACE");
    EXPECT_EQ(sheet.tick(0)->text(), "√");
    // A wrong choice shows the Greek capital Chi (U+03A7) as its cross, while a right one shows √.
    EXPECT_EQ(sheet.tick(4)->text(), QString(QChar(0x03A7)));
    // A new question clears the ticks and their marks.
    sheet.showQuestion(question(8));
    EXPECT_EQ(sheet.tickedLetters(), "");
    EXPECT_EQ(sheet.tick(4)->text(), "√");
}

TEST_F(QuestionSheetTest, LettersAndBoxesReportTheirChoice) {
    QuestionSheet& sheet = make(QuestionSheet::LayoutKind::Exam);
    sheet.showQuestion(question(2));
    QSignalSpy choice(&sheet, &QuestionSheet::choiceClicked);
    // The letter takes the click directly. The text box gets its click on its viewport, which
    // receives its mouse events. The signal's first argument is the choice index.
    QTest::mouseClick(sheet.letter(2), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    QTest::mouseClick(sheet.choiceBox(4)->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
    ASSERT_EQ(choice.count(), 2);
    EXPECT_EQ(choice[0][0].toInt(), 2);
    EXPECT_EQ(choice[1][0].toInt(), 4);
}

TEST_F(QuestionSheetTest, ThePictureIsAskedForOnlyWhenStoredAndShown) {
    QuestionSheet& sheet = make(QuestionSheet::LayoutKind::Exam);
    QuestionRecord q = question(2);
    sheet.showQuestion(q);
    EXPECT_TRUE(m_asked.isEmpty());
    EXPECT_FALSE(sheet.picture()->isVisible());
    // Setting 图片 makes the sheet ask for slot 1, the question picture, once.
    q.图片 = QStringLiteral("jpg");
    sheet.showQuestion(q);
    EXPECT_EQ(m_asked, QStringList{"Q0001/1"});
    EXPECT_TRUE(sheet.picture()->isVisible());
    // Large: from the window's corner; normal: back in the layout's place.
    sheet.picture()->PvnBigPic();
    EXPECT_EQ(sheet.picture()->pos(), QPoint(0, 0));
    sheet.picture()->PvnBegin();
    EXPECT_EQ(sheet.picture()->x(), KvoSetWeiZhi::TwipsToPixels(sheet.layout().QuestionPicture.Left));
}

TEST_F(QuestionSheetTest, PicturesReadAsBytesAreWrittenToTheirFilesAndShownFromThem) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The temporary file paths are globals. They are saved here and put back at the end so other
    // tests see their old values.
    const QString before1 = KvoMain::TempPictureFile1, before2 = KvoMain::TempPictureFile2;
    KvoMain::TempPictureFile1 = dir.filePath("pic1");
    KvoMain::TempPictureFile2 = dir.filePath("pic2");
    // Makes 40×30 PNG bytes of one colour, so the shown pixel identifies which picture is on
    // screen.
    const auto png = [](const QColor& colour) { return SolidPicture(colour, "PNG", QSize(40, 30)); };
    // Q0001 holds a red question picture and a green explanation picture; Q0002 names a
    // picture whose bytes are missing.
    const QByteArray red = png(Qt::red), green = png(Qt::green);
    QuestionSheet& sheet = make(QuestionSheet::LayoutKind::Exam);
    // Any id but Q0001 gets no bytes. Slot 1 gets red and any other slot gets green.
    sheet.setPictureBytes([&](const QuestionRecord& q, int slot) -> std::optional<QByteArray> {
        m_asked << QStringLiteral("%1/%2").arg(q.发表号).arg(slot);
        if (q.发表号 != u"Q0001") return std::nullopt;
        return slot == 1 ? red : green;
    });
    const auto fileBytes = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Reads pixel (5,5) of the shown pixmap. It returns an invalid colour when the picture, its
    // host or its label is missing or hidden, which is what the check after Q0002 tests for.
    const auto colour = [&sheet]() -> QColor {
        const MediaHost* host = sheet.picture()->mediaHost();
        if (!sheet.picture()->isVisible() || !host || !host->isVisible() || !host->label()) return {};
        return host->label()->pixmap().isNull() ? QColor() : host->label()->pixmap().toImage().pixelColor(5, 5);
    };

    QuestionRecord q = question(2);
    q.图片 = QStringLiteral("png");
    sheet.showQuestion(q);
    EXPECT_EQ(m_asked, QStringList{"Q0001/1"});
    // The file name is the temporary path plus "." and the format stored in 图片.
    EXPECT_EQ(sheet.picture()->PvnPicFile(), KvoMain::TempPictureFile1 + ".png");
    EXPECT_EQ(fileBytes(KvoMain::TempPictureFile1 + ".png"), red);
    EXPECT_EQ(colour(), QColor(Qt::red));
    // The explanation picture's file, by its own format.
    q.图片2 = QStringLiteral("png");
    // pictureFile() writes slot 2's bytes to the second temporary path, with the extension taken
    // from 图片2.
    EXPECT_EQ(sheet.pictureFile(q, 2), KvoMain::TempPictureFile2 + ".png");
    EXPECT_EQ(fileBytes(KvoMain::TempPictureFile2 + ".png"), green);

    // No bytes: the file is gone and the red picture is not shown for this question.
    q.发表号 = QStringLiteral("Q0002");
    // Q0002 gets no bytes. The old red file is deleted, nothing is drawn, and the no-picture label
    // shows instead.
    sheet.showQuestion(q);
    EXPECT_FALSE(QFile::exists(KvoMain::TempPictureFile1 + ".png"));
    EXPECT_FALSE(colour().isValid());
    EXPECT_TRUE(sheet.picture()->noPictureLabel()->isVisible());

    KvoMain::TempPictureFile1 = before1;
    KvoMain::TempPictureFile2 = before2;
}

}  // namespace
