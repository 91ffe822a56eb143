// What the program sets up in Qt before its first window: Qt's own texts in Chinese, the
// fonts the windows are designed in, and window titles shown exactly as each window sets them.
#pragma once

#include <QString>

class QCoreApplication;

namespace AppSetup {

// The program's name, for message boxes shown without a title of their own.
QString ProgramTitle();

// Loads Qt's Chinese translation (qtbase_zh_CN, from Qt's translations folder) into the
// application, so the buttons of message boxes and the context menus read 确定, 是, 否 ...
// False when the translation is not installed; the program runs on with Qt's English texts.
bool LoadQtTranslation(QCoreApplication& app);

// Font substitutions: 宋体 is drawn with a Noto CJK font, Times New Roman with Liberation Serif,
// and emoji fall back to Noto Color Emoji where the chosen font has no glyph.
void SetUpFonts();

// The whole set-up. The application's display name is left unset on purpose: Qt appends a set
// display name to every window title, and each window's title is exactly its own caption.
void SetUp(QCoreApplication& app);

}  // namespace AppSetup
