// The doors to the question editor: the home window's button on the current paper and the
// study view's edit button on the question it shows.
#include "home/HomeFixture.h"

#include "authoring/AuthoringWindows.h"
#include "authoring/FrmTianJia.h"
#include "core/KvoQuestionStore.h"
#include "study/FrmKuanPing.h"

#include <QPushButton>
#include <QTimer>

namespace {

// Home window fixture with the authoring windows registered and three questions on paper
// P00000001, with 排序 10, 20 and 30.
class EditorDoorsTest : public HomeFixture {
protected:
    void SetUp() override {
        HomeFixture::SetUp();
        RegisterAuthoringWindows();
        for (int n = 1; n <= 3; ++n) {
            QuestionRecord q;
            // n = 1 gives P000000010001.
            q.发表号 = QStringLiteral("P00000001%1").arg(n, 4, 10, QLatin1Char('0'));
            q.试卷号 = QStringLiteral("P00000001");
            q.用户号 = KvoMain::StandaloneUserId;
            q.性质 = QStringLiteral("2");
            q.排序 = 10 * n;
            q.问题 = QStringLiteral("第%1题").arg(n);
            q.答案 = QStringLiteral("A");
            ASSERT_TRUE(KvoQuestionStore::Save(KvoBiaoZhun::LocalCall(), q));
        }
        addPaper(QStringLiteral("P00000001"), QStringLiteral("门卷"));
        setStandalone(QStringLiteral("试卷号 = 'P00000001'"));
    }
    // Watches for the editor while a modal window runs; records what it shows and closes it.
    void closeEditorWhenShown() {
        // The click that opens the editor blocks in its modal loop, so a 10 ms timer parented to
        // home polls for it from inside that loop.
        auto* watch = new QTimer(&home());
        QObject::connect(watch, &QTimer::timeout, watch, [this, watch] {
            auto* editor = qobject_cast<FrmTianJia*>(QApplication::activeModalWidget());
            if (!editor) return;
            m_shown = editor->ShownRecord().发表号;
            m_title = editor->windowTitle();
            // Rejecting ends the editor's modal loop, which lets the blocked click return.
            editor->done(QDialog::Rejected);
            // Stops the polling once the editor has been seen.
            watch->deleteLater();
        });
        watch->start(10);
    }
    QString m_shown, m_title;
};

TEST_F(EditorDoorsTest, TheHomeWindowOpensTheEditorOnTheCurrentPaper) {
    home();
    ASSERT_TRUE(control<QPushButton>("dcBut录入试题")->isEnabled());
    closeEditorWhenShown();
    click(QStringLiteral("dcBut录入试题"));
    EXPECT_EQ(m_title, "  《门卷》");
    // Lowest 排序 on the paper.
    EXPECT_EQ(m_shown, "P000000010001");
    EXPECT_TRUE(KvoMain::EditQuestionId.isEmpty());
}

TEST_F(EditorDoorsTest, TheStudyViewHandsTheQuestionItShowsToTheEditor) {
    home();
    KvoSetWeiZhi::SetLayoutLevel(KvoSetWeiZhi::LayoutLevel::Screen1920x1080);
    // Filters to the paper in 排序 order, so one MoveNext shows the second question.
    KvoMain::StudyQuery = {{QStringLiteral("WHERE (试卷号 = ?)"), {QStringLiteral("P00000001")}},
                           QStringLiteral("试卷号, 排序, 发表号")};
    auto* start = new QTimer(&home());
    QObject::connect(start, &QTimer::timeout, start, [this, start] {
        auto* view = qobject_cast<FrmKuanPing*>(QApplication::activeModalWidget());
        if (!view) return;
        start->deleteLater();
        view->MoveNext();
        // Armed before F10 because the editor opens modally and keyClick does not return until it
        // closes.
        closeEditorWhenShown();
        QTest::keyClick(view, Qt::Key_F10);  // the edit key: Yes to the question
    });
    start->start(10);
    FrmKuanPing::Run(&home());
    EXPECT_EQ(m_shown, "P000000010002");
    EXPECT_EQ(m_title, "  管理【单条试题记录】");
    EXPECT_TRUE(KvoMain::EditQuestionId.isEmpty());
}

}  // namespace

namespace {

TEST_F(EditorDoorsTest, ManagingThePaperHandsTheShownQuestionsPaperToThePaperEditor) {
    // The "未设" start value shows whether the stub ran, and the old OpenMode set below proves the
    // hand-over clears it to "".
    QString handedPaper, handedMode = QStringLiteral("未设");
    bool editorGone = false;
    // Replaces the paper editor with a stub that records the globals and whether any modal window
    // is still open at the moment it opens.
    WindowRegistry::Register(QStringLiteral("FrmShiJuanEdit"), [&](QWidget*) {
        handedPaper = KvoMain::EditPaperId;
        handedMode = KvoMain::OpenMode;
        editorGone = QApplication::activeModalWidget() == nullptr;
    });
    home();
    KvoMain::OpenMode = QStringLiteral("旧模式");
    auto* press = new QTimer(&home());
    QObject::connect(press, &QTimer::timeout, press, [press] {
        auto* editor = qobject_cast<FrmTianJia*>(QApplication::activeModalWidget());
        if (!editor) return;
        press->deleteLater();
        auto* button = editor->findChild<QPushButton*>(QStringLiteral("ComManSetup"));
        ASSERT_TRUE(button->isEnabled());
        button->click();
    });
    press->start(10);
    click(QStringLiteral("dcBut录入试题"));
    // Removes the stub so later tests do not get it.
    WindowRegistry::Unregister(QStringLiteral("FrmShiJuanEdit"));
    EXPECT_EQ(handedPaper, "P00000001");
    EXPECT_EQ(handedMode, "");
    EXPECT_TRUE(editorGone);  // the editor closed before the paper editor opened
    // Three questions on the paper.
    EXPECT_EQ(cell("试卷库", "编号 = ?", {QStringLiteral("P00000001")}, "总题数"), "3");  // recounted on closing
}

}  // namespace
