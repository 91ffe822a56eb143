// The program: sets up Qt (translation, fonts), the prompt service, the windows that can be opened by
// name and the F1 key, then hands over to start-up, which shows the home window.
#include "admin/AdminWindows.h"
#include "authoring/AuthoringWindows.h"
#include "core/KvoMain.h"
#include "core/KvoSqlKu.h"
#include "core/KvoStudyRange.h"
#include "exams/ExamWindows.h"
#include "exchange/ExchangeWindows.h"
#include "home/FrmLogin.h"
#include "home/HomeWindows.h"
#include "study/StudyWindows.h"
#include "transfer/TransferWindows.h"
#include "widgets/AppSetup.h"
#include "widgets/QtPrompts.h"

#include <QApplication>

#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    AppSetup::SetUp(app);
    QtPrompts prompts;
    Prompts::setService(&prompts);

    RegisterHomeWindows();
    RegisterAuthoringWindows();
    RegisterStudyWindows();
    RegisterExamWindows();
    RegisterExchangeWindows();
    RegisterTransferWindows();
    RegisterAdminWindows();
    HelpKeyFilter helpKey;
    app.installEventFilter(&helpKey);

    // The range's counts take longest on a large bank: they begin once the user is loaded, and
    // the home window made next takes them over.
    auto rangeCount = std::make_unique<KvoStudyRange::RangeCount>();
    std::unique_ptr<FrmLogin> home;
    const auto result = KvoMain::Main(
        QApplication::applicationDirPath(),
        [&home, &rangeCount] {
            home = std::make_unique<FrmLogin>(std::move(rangeCount));
            home->show();
        },
        [&rangeCount] {
            if (rangeCount) FrmLogin::StartRangeCounts(*rangeCount);
        });
    if (result != KvoMain::StartResult::Started) return 1;
    const int rc = app.exec();
    home.reset();
    // However the run ended, its remote session ends with it.
    KvoSqlKu::Logout();
    KvoMain::ReleaseInstanceLock();
    Prompts::setService(nullptr);
    return rc;
}
