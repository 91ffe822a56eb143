#include "widgets/AppSetup.h"

#include <QCoreApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace AppSetup {

QString ProgramTitle() { return QStringLiteral("Zorvik综合培训系统"); }

bool LoadQtTranslation(QCoreApplication& app) {
    // One translator for the whole run, owned by the application.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

void SetUpFonts() {
    const QString emoji = QStringLiteral("Noto Color Emoji");
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"), emoji});
    for (const char* family : {"Noto Serif CJK SC", "Noto Sans CJK SC", "Times New Roman", "Liberation Serif"})
        QFont::insertSubstitution(QString::fromUtf8(family), emoji);
}

void SetUp(QCoreApplication& app) {
    QCoreApplication::setApplicationName(QStringLiteral("Zorvik"));
    LoadQtTranslation(app);
    SetUpFonts();
}

}  // namespace AppSetup
