// The demo paper of the shipped database: the stand-alone user's current paper at start-up,
// and every one of its questions shows in the study view and can be answered right.
#include "StoredTextFont.h"
#include "TempProgramFolder.h"
#include "core/KvoLocal.h"
#include "core/KvoMain.h"
#include "core/KvoTextRTF.h"
#include "core/Prompts.h"
#include "core/SchemaBuilder.h"
#include "core/db/LocalDb.h"
#include "layout/KvoSetWeiZhi.h"
#include "study/FrmKuanPing.h"
#include "widgets/KvoPicGif.h"
#include "widgets/RichTextBox.h"
#include "widgets/WindowServices.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QScreen>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Each test starts the program in a fresh temporary program folder, fixes the layout at 1366 x
// 768, and keeps its own connection to that folder's database to read stored values back.
class DemoPaperTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_folder.ok());
        // Copies two GIFs from the source data into the folder's TkPicS; whether a copy succeeds
        // is not checked.
        for (const char* gif : {"PvnOk.gif", "PvnErr.gif"})
            QFile::copy(TempProgramFolder::sourceDir() + QStringLiteral("/data/TkPicS/") + QString::fromLatin1(gif),
                        m_folder.path() + QStringLiteral("TkPicS/") + QString::fromLatin1(gif));
        // Start-up must report Started before the layout is set and the database opened.
        ASSERT_EQ(KvoMain::Main(m_folder.path(), [] {}), KvoMain::StartResult::Started);
        KvoSetWeiZhi::ResetLayoutState();
        // The screen size is set before the layout level, which the assertion requires the code to
        // accept.
        WindowServices::SetScreenSize(QSize(1366, 768));
        ASSERT_TRUE(KvoSetWeiZhi::SetLayoutLevel(KvoSetWeiZhi::LayoutLevel::Screen1366x768));
        ASSERT_TRUE(m_db.open(m_folder.databaseFile(), TempProgramFolder::key()));
    }
    void TearDown() override {
        // The view goes first, while the program's shared state still exists; then screen, layout,
        // instance lock, user and paper are reset so the next test starts clean.
        m_view.reset();
        WindowServices::SetScreenSize(QSize());
        KvoSetWeiZhi::ResetLayoutState();
        KvoMain::ReleaseInstanceLock();
        KvoMain::ResetCurrentUser();
        KvoMain::ResetCurrentPaper();
    }
    // The column name is joined into the SQL text and the question id is bound as a parameter; the
    // first value of the result is returned.
    db::Value stored(const QString& id, const char* column) {
        return m_db
            .query(
                QStringLiteral("SELECT ") + QString::fromUtf8(column) + QStringLiteral(" FROM 总题库 WHERE 发表号 = ?"),
                {id})
            .scalar();
    }
    // Records a failure for a missing name but returns null rather than stopping, leaving callers
    // such as click() to assert.
    template <typename T = QWidget>
    T* child(const QString& name) {
        T* w = m_view->findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    // Presses at (5, 5) inside the widget; a null widget fails the assertion and returns from
    // click() only.
    static void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    }

    TempProgramFolder m_folder{true, true};
    db::LocalDb m_db;
    std::unique_ptr<FrmKuanPing> m_view;
};

TEST_F(DemoPaperTest, TheShippedDatabaseStartsOnTheDemoPaper) {
    EXPECT_EQ(KvoMain::CurrentUser.用户号, KvoMain::StandaloneUserId);
    EXPECT_EQ(KvoMain::CurrentUser.试卷号, SchemaBuilder::DemoPaperNumber);
    EXPECT_EQ(KvoMain::CurrentPaper.编号, SchemaBuilder::DemoPaperNumber);
    EXPECT_EQ(KvoMain::CurrentPaper.用户号, KvoMain::StandaloneUserId);
    EXPECT_GE(KvoMain::CurrentPaper.总题数, 40);
    // The total must equal the sum of the six per-type counts.
    EXPECT_EQ(KvoMain::CurrentPaper.总题数, KvoMain::CurrentPaper.知识题数 + KvoMain::CurrentPaper.判断题数 +
                                                KvoMain::CurrentPaper.单选题数 + KvoMain::CurrentPaper.多选题数 +
                                                KvoMain::CurrentPaper.填空题数 + KvoMain::CurrentPaper.解答题数);
    EXPECT_EQ(KvoMain::CurrentPaper.未审题数, 0);
    // All sixteen types, both pictures, every question the stand-alone user's and with a key.
    const db::Rows rows = m_db.query(
        QStringLiteral(
            "SELECT 性质, 用户号, 答案, length(位图) AS p1, length(位图2) AS p2, 图片, 图片2 FROM 总题库 WHERE 试卷号 = ?"),
        {SchemaBuilder::DemoPaperNumber});
    ASSERT_TRUE(rows.ok());
    EXPECT_EQ(static_cast<int>(rows.size()), KvoMain::CurrentPaper.总题数);
    QSet<int> types;
    int pictures = 0, answerPictures = 0;
    for (const db::Row& r : rows) {
        types.insert(r["性质"].toInt());
        EXPECT_EQ(r["用户号"].toString(), KvoMain::StandaloneUserId);
        EXPECT_FALSE(r["答案"].toString().trimmed().isEmpty());
        const int type = r["性质"].toInt();
        // Types 4 to 7 and 10 to 13 must have a first picture and the others none; 图片 and 图片2 read
        // "jpg" just when their blobs are non-empty.
        const bool pictureFamily = (type >= 4 && type <= 7) || (type >= 10 && type <= 13);
        EXPECT_EQ(r["p1"].toInt() > 0, pictureFamily) << "type " << type;
        EXPECT_EQ(r["图片"].toString() == QStringLiteral("jpg"), r["p1"].toInt() > 0);
        EXPECT_EQ(r["图片2"].toString() == QStringLiteral("jpg"), r["p2"].toInt() > 0);
        pictures += r["p1"].toInt() > 0;
        answerPictures += r["p2"].toInt() > 0;
    }
    // Sixteen distinct 性质 values among the paper's rows.
    EXPECT_EQ(types.size(), 16);
    EXPECT_GT(pictures, 0);
    EXPECT_GT(answerPictures, 0);
    // The paper's picture count must match the rows with a first picture.
    EXPECT_EQ(KvoMain::CurrentPaper.图片题数, pictures);
}

TEST_F(DemoPaperTest, EveryTextIsInTheFontOfTheEditorsBoxAndOfTheImport) {
    // The user's own questions (typed or imported) sit beside the demo paper's in the study view.
    const QFont editor = KvoTextRTF::QuestionTextFont();
    const db::Rows rows =
        m_db.query(QStringLiteral("SELECT 发表号, 问题, 选A, 选B, 选C, 选D, 选E, 解答 FROM 总题库 WHERE 试卷号 = ?"),
                   {SchemaBuilder::DemoPaperNumber});
    ASSERT_TRUE(rows.ok());
    ASSERT_FALSE(rows.empty());
    int texts = 0;
    for (const db::Row& r : rows) {
        for (const char* column : {"问题", "选A", "选B", "选C", "选D", "选E", "解答"}) {
            const QString rtf = r[QString::fromUtf8(column)].toString();
            if (rtf.trimmed().isEmpty()) continue;
            SCOPED_TRACE(r["发表号"].toString().toStdString() + " " + column);
            // Each non-empty stored RTF text must resolve to the family and point size of the
            // editor's question font.
            const QFont f = StoredTextFont(rtf);
            EXPECT_EQ(f.family(), editor.family());
            EXPECT_DOUBLE_EQ(f.pointSizeF(), editor.pointSizeF());
            ++texts;
        }
    }
    // More texts than rows, so at least one row has some text beside its question.
    EXPECT_GT(texts, int(rows.size()));
}

TEST_F(DemoPaperTest, EveryQuestionShowsAndCanBeAnsweredRight) {
    // Sequential study of the current paper, with the title the study view shows.
    KvoMain::StudyQuery = {KvoLocal::BuildStudyWhere(), KvoLocal::BuildStudyOrder(QStringLiteral("顺序"))};
    KvoMain::StudyTitle = QStringLiteral("顺序学习  ---  ") + KvoMain::CurrentPaper.名称;
    // Prompts raised while this lives are counted; none may appear by the end.
    Prompts::ScopedScript prompts;
    m_view = std::make_unique<FrmKuanPing>();
    ASSERT_TRUE(m_view->IsOpen());
    m_view->show();
    ASSERT_EQ(m_view->Count(), KvoMain::CurrentPaper.总题数);
    for (int i = 1; i <= m_view->Count(); ++i) {
        const QString id = m_view->QuestionId();
        SCOPED_TRACE(id.toStdString());
        // Position is 1-based and must keep step with the loop.
        ASSERT_EQ(m_view->Position(), i);
        const int type = stored(id, "性质").toInt();
        const QString key = stored(id, "答案").toString().trimmed();
        // The question's text is on screen.
        const QString text = stored(id, "问TXT").toString();
        bool textShown = false;
        for (RichTextBox* box : m_view->findChildren<RichTextBox*>())
            textShown = textShown || (box->isVisible() && box->Text().contains(text.left(12)));
        EXPECT_TRUE(textShown);
        // So is its picture.
        if (stored(id, "图片").toString() == QStringLiteral("jpg")) {
            KvoPicGif* pic = child<KvoPicGif>(QStringLiteral("KvoPicGif1"));
            ASSERT_NE(pic, nullptr);
            EXPECT_TRUE(pic->isVisible());
            EXPECT_FALSE(pic->imageView()->pixmap().isNull());
        }
        // Types 14 and up are answered by typing the key into TextHuiDa and pressing dcButHuiDa.
        if (type >= 14) {
            child<RichTextBox>(QStringLiteral("TextHuiDa"))->setText(key);
            click(child(QStringLiteral("dcButHuiDa")));
        } else {
            // Other types click Lab plus each key letter, e.g. LabA then LabC for "AC", stopping
            // once the view reports the question answered; if clicks alone don't answer it,
            // dcButHuiDa submits.
            for (QChar letter : key) {
                if (m_view->Answered()) break;
                click(child(QStringLiteral("Lab") + letter));
            }
            if (!m_view->Answered()) click(child(QStringLiteral("dcButHuiDa")));
        }
        ASSERT_TRUE(m_view->Answered());
        EXPECT_EQ(child<QPushButton>(QStringLiteral("dcButNext"))->text(), QStringLiteral("你真棒！ =>  下一题"));
        // A right answer counts exactly once in the stored row.
        EXPECT_EQ(stored(id, "答对数").toInt(), 1);
        // No move after the last question.
        if (i < m_view->Count()) m_view->MoveNext();
    }
    EXPECT_EQ(prompts->count(), 0) << prompts->texts().join(QLatin1Char('|')).toStdString();
    // Across the whole table, exactly the questions answered here hold one right answer.
    EXPECT_EQ(m_db.query(QStringLiteral("SELECT count(*) FROM 总题库 WHERE 答对数 = 1")).scalar().toInt(),
              m_view->Count());
}

// Pictures of the demo paper's picture question at 1366 x 768 for a person to look at,
// written only when asked for:
//   ZORVIK_DEMO_SHOTS=/tmp/shots QT_QPA_PLATFORM=xcb
//     xvfb-run -a -s "-screen 0 1366x768x24" build/tests/test_study --gtest_filter='DemoPaperTest.Shots*'
TEST_F(DemoPaperTest, ShotsOfAPictureQuestionAt1366x768) {
    // Skipped unless the variable names a folder.
    const QString dir = qEnvironmentVariable("ZORVIK_DEMO_SHOTS");
    if (dir.isEmpty()) GTEST_SKIP() << "set ZORVIK_DEMO_SHOTS to a folder to write the screenshots";
    QDir().mkpath(dir);
    KvoMain::StudyQuery = {KvoLocal::BuildStudyWhere(), KvoLocal::BuildStudyOrder(QStringLiteral("顺序"))};
    KvoMain::StudyTitle = QStringLiteral("顺序学习  ---  ") + KvoMain::CurrentPaper.名称;
    m_view = std::make_unique<FrmKuanPing>();
    ASSERT_TRUE(m_view->IsOpen());
    m_view->show();
    // Typing 21 into TextJiLu and moving next must land on the question whose id is the paper
    // number followed by "0021".
    child<QLineEdit>(QStringLiteral("TextJiLu"))->setText(QStringLiteral("21"));
    m_view->MoveNext();
    ASSERT_EQ(m_view->QuestionId(), SchemaBuilder::DemoPaperNumber + QStringLiteral("0021"));
    auto shoot = [&](const QString& name) {
        // Waits until the window is shown and handles pending events so the grab holds the painted
        // view.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(m_view.get()));
        QApplication::processEvents();
        ASSERT_TRUE(m_view->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
        // On xcb the whole screen is saved too, beside the widget's own picture.
        if (QGuiApplication::platformName() == u"xcb")
            QGuiApplication::primaryScreen()->grabWindow(0).save(dir + QLatin1Char('/') + name +
                                                                 QStringLiteral("-screen.png"));
    };
    shoot(QStringLiteral("demo-1366-picture"));
    click(child(QStringLiteral("LabB")));  // a wrong answer: the cross, the key and the explanation
    shoot(QStringLiteral("demo-1366-picture-answered"));
}

}  // namespace
