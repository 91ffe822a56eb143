// Prints a window as it stands, scaled to the page, through QPrinter: on the default printer,
// or into a PDF file when OutputFile is set (tests, and where no printer is installed).
#pragma once

#include <QString>

class QWidget;

namespace PrintWindow {

// When not empty, prints go into this PDF file instead of the default printer.
extern QString OutputFile;

// False, with the reason in error, when there is no printer or the page cannot be drawn.
bool Print(QWidget* window, QString* error = nullptr);

}  // namespace PrintWindow
