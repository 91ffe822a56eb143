// GoogleTest main for every test program: a QApplication on the offscreen platform and the
// scripted prompt service, so no test ever opens a real message box.
#include "core/Prompts.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Zorvik"));
    Prompts::ScriptedPrompts prompts;
    Prompts::setService(&prompts);
    const int rc = RUN_ALL_TESTS();
    Prompts::setService(nullptr);
    return rc;
}
