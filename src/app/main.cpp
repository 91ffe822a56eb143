// The program: sets up Qt and the prompt service, then hands over to start-up.
#include "core/KvoBanBen.h"
#include "core/KvoMain.h"
#include "widgets/QtPrompts.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

#include <memory>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorvik"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zorvik综合培训系统"));
    QtPrompts prompts;
    Prompts::setService(&prompts);

    // Until the home window exists the program shows an empty one.
    std::unique_ptr<QWidget> home;
    const auto result = KvoMain::Main(QApplication::applicationDirPath(), [&home] {
        home = std::make_unique<QWidget>();
        home->setObjectName(QStringLiteral("FrmLogin"));
        home->setWindowTitle(KvoBanBen::VersionRecord.软件显示);
        home->resize(800, 600);
        auto* layout = new QVBoxLayout(home.get());
        layout->addWidget(new QLabel(KvoBanBen::VersionRecord.软件显示, home.get()));
        home->show();
    });
    if (result != KvoMain::StartResult::Started) return 1;
    const int rc = app.exec();
    KvoMain::ReleaseInstanceLock();
    return rc;
}
