// The road of a mock test through the real windows: the settings window draws a new test and
// hands over to FrmKaoShi, which shows it; sealed, it is continued later where it stood.
#include "ExamsFixture.h"

#include "exams/ExamWindows.h"
#include "exams/FrmKaoShi.h"
#include "exams/TestSheet.h"
#include "home/FrmSetKS.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTimer>

#include <functional>

namespace exams {
namespace {

class MockTestRoadTest : public ExamsFixture {
protected:
    void SetUp() override {
        ExamsFixture::SetUp();
        RegisterExamWindows();
    }
    void TearDown() override {
        WindowRegistry::Unregister(QStringLiteral("FrmKaoShi"));
        KvoMain::OpenMode.clear();
        ExamsFixture::TearDown();
    }

    // Runs `act` on the modal window of that name as soon as it is shown.
    void whenShown(const QString& name, std::function<void(QWidget*)> act) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, name, act] {
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal->objectName() != name) return;
            poll->stop();
            poll->deleteLater();
            act(modal);
        });
        poll->start(10);
    }
    static void press(QWidget* window, const char* button) {
        auto* b = window->findChild<QAbstractButton*>(QString::fromUtf8(button));
        ASSERT_NE(b, nullptr) << button;
        b->click();
    }
};

TEST_F(MockTestRoadTest, TheSettingsWindowDrawsATestThatTheMockTestWindowShowsAndResumes) {
    for (int i = 0; i < 30; ++i) add({.发表号 = QStringLiteral("s%1").arg(i), .性质 = "2"}, false);
    for (int i = 0; i < 10; ++i) add({.发表号 = QStringLiteral("m%1").arg(i), .性质 = "8", .答案 = "AB"}, false);
    setUser("考题数 = 20, 单选题数 = 15, 多选题数 = 5, 填空题数 = 0, 解答题数 = 0, 考题号 = '', 得分来源 = 2");

    int shownRows = 0;
    QString firstType;
    whenShown("FrmSetKS", [](QWidget* w) { press(w, "dcBut新模拟"); });
    whenShown("FrmKaoShi", [&](QWidget* w) {
        auto* test = static_cast<FrmKaoShi*>(w);
        shownRows = test->Sheet().SheetRowCount();
        firstType = test->Sheet().Current()->question.性质;
        test->Sheet().ToggleChoice(1);  // answers the first question with B
        press(w, "dcButMyExit");        // seals it (the prompt answers Yes)
    });
    KvoMain::OpenMode = QStringLiteral("模拟测试");
    FrmSetKS::ShowModal(nullptr);
    EXPECT_EQ(shownRows, 20);
    EXPECT_EQ(firstType, "2");
    EXPECT_EQ(user("考题号"), "模拟考试");
    EXPECT_EQ(scalar("SELECT count(*) FROM 考题库 WHERE 考试人 = '单机用户' AND 考试回答 = 'B'").toInt(), 1);

    // Continued: the test as it was left.
    QString caption;
    QString given;
    whenShown("FrmSetKS", [](QWidget* w) { press(w, "dcBut旧测试"); });
    whenShown("FrmKaoShi", [&](QWidget* w) {
        auto* test = static_cast<FrmKaoShi*>(w);
        caption = w->findChild<QAbstractButton*>("dcButTiJiao")->text();
        given = test->Sheet().RowAt(1)->exam.考试回答;
        press(w, "dcButMyExit");
    });
    KvoMain::OpenMode = QStringLiteral("模拟测试");
    FrmSetKS::ShowModal(nullptr);
    EXPECT_EQ(caption, "提交试卷");
    EXPECT_EQ(given, "B");
}

}  // namespace
}  // namespace exams
