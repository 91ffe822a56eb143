// The program: sets up Qt and the prompt service, then hands over to start-up.
#include "widgets/QtPrompts.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorvik"));
    QApplication::setApplicationDisplayName(QStringLiteral("Zorvik综合培训系统"));
    QtPrompts prompts;
    Prompts::setService(&prompts);

    // Until the home window exists the program shows an empty one.
    QWidget home;
    home.setWindowTitle(QApplication::applicationDisplayName());
    home.resize(800, 600);
    auto* layout = new QVBoxLayout(&home);
    layout->addWidget(new QLabel(QApplication::applicationDisplayName(), &home));
    home.show();
    return app.exec();
}
