// The program: sets up Qt, the prompt service, the fonts, the windows that can be opened by
// name and the F1 key, then hands over to start-up, which shows the home window.
#include "authoring/AuthoringWindows.h"
#include "core/KvoMain.h"
#include "exams/ExamWindows.h"
#include "exchange/ExchangeWindows.h"
#include "home/FrmLogin.h"
#include "home/HomeWindows.h"
#include "study/StudyWindows.h"
#include "transfer/TransferWindows.h"
#include "widgets/QtPrompts.h"

#include <QApplication>
#include <QFont>

#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorvik"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zorvik综合培训系统"));
    // The windows are designed in 宋体; here it is drawn with a Noto CJK font.
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("Noto Serif CJK SC"),
                                                       QStringLiteral("Noto Sans CJK SC")});
    QtPrompts prompts;
    Prompts::setService(&prompts);

    RegisterHomeWindows();
    RegisterAuthoringWindows();
    RegisterStudyWindows();
    RegisterExamWindows();
    RegisterExchangeWindows();
    RegisterTransferWindows();
    HelpKeyFilter helpKey;
    app.installEventFilter(&helpKey);

    std::unique_ptr<FrmLogin> home;
    const auto result = KvoMain::Main(QApplication::applicationDirPath(), [&home] {
        home = std::make_unique<FrmLogin>();
        home->show();
    });
    if (result != KvoMain::StartResult::Started) return 1;
    const int rc = app.exec();
    home.reset();
    KvoMain::ReleaseInstanceLock();
    Prompts::setService(nullptr);
    return rc;
}
