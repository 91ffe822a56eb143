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
    // A family that is not installed is drawn in its first substitute: a text font comes first,
    // the emoji font last, or digits (which the emoji font holds too) come out as grey emoji.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC"), emoji});
    QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                               {QStringLiteral("Liberation Serif"), QStringLiteral("Noto Serif CJK SC"), emoji});
    for (const char* family : {"Noto Serif CJK SC", "Noto Sans CJK SC", "Liberation Serif"})
        QFont::insertSubstitution(QString::fromUtf8(family), emoji);
}

void SetUp(QCoreApplication& app) {
    QCoreApplication::setApplicationName(QStringLiteral("Zorvik"));
    LoadQtTranslation(app);
    SetUpFonts();
}

}  // namespace AppSetup
